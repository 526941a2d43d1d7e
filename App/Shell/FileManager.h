#pragma once
#include <filesystem>
#include <vector>

namespace pictrove::FileManager {

// Shows the file selected in the desktop's file manager
// (org.freedesktop.FileManager1); without one that answers, opens its folder.
void reveal(const std::filesystem::path& file);
// Several files at once, selected together; without a file manager that
// answers, opens the first one's folder.
void revealAll(const std::vector<std::filesystem::path>& files);

}  // namespace pictrove::FileManager
