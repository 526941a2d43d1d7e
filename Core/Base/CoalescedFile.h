#pragma once
// A file rewritten whole as its owner changes, where the writing (an fsync
// of the file and its folder) mustn't hold the caller: each write is handed
// to `schedule`, and texts that wait are folded into the newest, which is
// written atomically. Without a schedule the write is made in the call.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace pictrove {

class CoalescedFile {
 public:
  // Runs the work it is given later, one at a time, in the order given (a
  // lane in the application). The work owns what it uses.
  using Schedule = std::function<void(std::function<void()> work)>;

  struct Options {
    unsigned mode = 0600;
    // The folder is made with this mode when given, as it is left otherwise.
    std::optional<unsigned> folderMode;
  };

  CoalescedFile(std::filesystem::path path, Options options, Schedule schedule = {});

  // Writes `text` soon, replacing any text still waiting. With `keepFirst`
  // the file there (one that couldn't be read) is moved aside before the
  // first write; when it can't be, nothing is written until it can.
  void write(std::string text, bool keepFirst = false);

  // The error of the last failed write, cleared by a successful one.
  std::error_code lastError() const;

  const std::filesystem::path& path() const { return path_; }

  struct Pending;

 private:
  std::filesystem::path path_;
  Schedule schedule_;
  std::shared_ptr<Pending> pending_;
};

}  // namespace pictrove
