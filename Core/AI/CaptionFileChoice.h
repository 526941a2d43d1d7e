#pragma once
// Which caption file holds a recording's transcript. Caption files are never
// rewritten, so one with the recording's name may be left from an earlier
// recording of that name; only the file written for this recording counts.
#include <filesystem>
#include <functional>
#include <optional>

namespace pictrove::CaptionFileChoice {

// A file's modification time, none when it doesn't exist.
using ModifiedTime = std::function<std::optional<std::filesystem::file_time_type>(const std::filesystem::path&)>;

// The file written for the recording in this run when it still exists; else
// the recording's name with ".vtt", then ".srt", when that file was written
// no earlier than the recording itself; else none.
std::optional<std::filesystem::path> captionFile(const std::filesystem::path& recording,
                                                 const std::optional<std::filesystem::path>& written,
                                                 const ModifiedTime& modified);

}  // namespace pictrove::CaptionFileChoice
