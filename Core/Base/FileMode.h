#pragma once
// The mode of files a person keeps: what a program's new file gets in their
// folders (0666 less the umask), as against the 0600 of what only Pictrove
// reads. Files made in private folders first are given it as they leave.
#include <filesystem>
#include <system_error>

namespace pictrove::FileMode {

// This process's umask, read without changing it (022 when it can't be read).
unsigned umask();

// 0666 less the umask.
unsigned kept();

// Gives `file` the mode of kept files.
std::error_code makeKept(const std::filesystem::path& file);

// Gives `file` 0600.
std::error_code makePrivate(const std::filesystem::path& file);

}  // namespace pictrove::FileMode
