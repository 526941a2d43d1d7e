#pragma once
// The temporary files our own writes leave behind when the program is killed
// in the middle of one (NewFile's hidden ".part" files, AtomicFile's ".tmp").
#include <chrono>
#include <filesystem>

namespace pictrove::LeftoverFiles {

// Removes from `folder` (not below it) the regular files with one of those
// names that have not changed for `age`, so that a write still running in
// another copy of the program is left alone. Answers how many went.
std::size_t remove(const std::filesystem::path& folder, std::chrono::seconds age = std::chrono::minutes(1));

}  // namespace pictrove::LeftoverFiles
