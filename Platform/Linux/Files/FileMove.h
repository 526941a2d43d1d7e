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
// leaves the original where it was; a child that ended between naming the
// copy and removing the original has its move finished (`finish`).
Outcome withoutReplacingInChild(const std::filesystem::path& from, const std::filesystem::path& to);

// Finishes a move that stopped between its two steps, as a crash leaves
// one: where `to` already holds `from` (the same file under both names, or
// a whole copy of its bytes), the original goes and the answer is clear;
// otherwise the error says why not (file_exists: `to` holds something else;
// no_such_file_or_directory: there is no `to`). Checked in a child process,
// as the copy is.
Outcome finishInChild(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace pictrove::FileMove
