#pragma once
// Files dropped onto the notch: images open in the editor, videos are
// compressed to the size limit.
#include <filesystem>
#include <string>
#include <string_view>

#include "Core/QuickAccess/DroppedFileAction.h"
#include "Core/Recording/RecordingPlan.h"
#include "Core/Recording/RecordingPreferences.h"

namespace pictrove::NotchDrop {

DroppedFileAction action(std::string_view fileExtension);

// A dropped video is shrunk to the size limit, at least 0.5 MB, and always
// keeps its sound; only the smaller copy is kept.
RecordingPlan::PostProcessing compression(const RecordingPreferences& preferences);

// The file's name without its extension, then " compressed"; the caller adds "mp4".
std::string compressedBaseName(const std::filesystem::path& file);

}  // namespace pictrove::NotchDrop
