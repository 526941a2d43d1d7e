#pragma once
#include <filesystem>

namespace pictrove::FileManager {

// Shows the file selected in the desktop's file manager
// (org.freedesktop.FileManager1); without one, opens its folder.
void reveal(const std::filesystem::path& file);

}  // namespace pictrove::FileManager
