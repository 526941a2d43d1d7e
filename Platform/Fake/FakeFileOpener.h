#pragma once
#include <vector>

#include "Platform/FileOpener.h"

namespace pictrove {

// Remembers what it was asked to open and show, and answers at once that
// something took it, or that nothing did while `handles` is false.
class FakeFileOpener final : public FileOpener {
 public:
  bool handles = true;
  std::vector<std::filesystem::path> opened;
  std::vector<std::vector<std::filesystem::path>> revealed;

  void open(const std::filesystem::path& file, Done done) override {
    opened.push_back(file);
    if (done) done(handles);
  }
  void reveal(const std::vector<std::filesystem::path>& files, Done done) override {
    revealed.push_back(files);
    if (done) done(handles);
  }
};

}  // namespace pictrove
