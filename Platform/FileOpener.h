#pragma once
#include <filesystem>
#include <functional>
#include <vector>

namespace pictrove {

// Hands files to the desktop: to the program it opens their type with, or to
// its file manager. Each answer comes later, on the thread that asked, and
// says whether something took the file.
class FileOpener {
 public:
  using Done = std::function<void(bool handled)>;

  virtual ~FileOpener() = default;
  // Opens the file in the desktop's program for its type.
  virtual void open(const std::filesystem::path& file, Done done) = 0;
  // Shows the files selected in the file manager; without one that answers,
  // opens the first one's folder.
  virtual void reveal(const std::vector<std::filesystem::path>& files, Done done) = 0;
};

}  // namespace pictrove
