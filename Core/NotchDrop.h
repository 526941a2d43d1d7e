#pragma once
// Files dropped onto the notch: images open in the editor, videos are
// compressed to the size limit.
#include <filesystem>
#include <string>
#include <string_view>

#include "Core/DroppedFileAction.h"

namespace pictrove::NotchDrop {

DroppedFileAction action(std::string_view fileExtension);

// The file's name without its extension, then " compressed"; the caller adds "mp4".
std::string compressedBaseName(const std::filesystem::path& file);

}  // namespace pictrove::NotchDrop
