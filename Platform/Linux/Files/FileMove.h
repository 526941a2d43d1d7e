#pragma once
#include <filesystem>
#include <system_error>

namespace pictrove::FileMove {

struct Outcome {
  // Why the file is not at the target; clear when it is.
  std::error_code error;
  // The file is at the target, but its original could not be removed.
  std::error_code originalLeft;
};

// Moves a file to a name that must be free. On one file system a rename that
// replaces nothing. Across two, a flushed copy (bytes, mode and the user's
// extended attributes, the label among them) made beside the target and moved
// into place without replacing, then the original is removed; a failed copy
// leaves nothing at the target.
Outcome withoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The same, with the copy across file systems made by a child process: a
// disk that stops answering holds that process, never this one's end. The
// child is ended with the thread that asked, and what it hadn't finished
// leaves the original where it was.
Outcome withoutReplacingInChild(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace pictrove::FileMove
