/*
 * Finds a recording's caption file, preferring the path written in this run to any file found by
 * name, which must be at least as new as the recording.
 */
#include "Core/AI/CaptionFileChoice.h"

#include "Core/AI/CaptionFormat.h"

namespace pictrove::CaptionFileChoice {

std::optional<std::filesystem::path> captionFile(const std::filesystem::path& recording,
                                                 const std::optional<std::filesystem::path>& written,
                                                 const ModifiedTime& modified) {
  if (written && modified(*written)) return written;
  const auto recorded = modified(recording);
  if (!recorded) return std::nullopt;
  for (CaptionFormat format : {CaptionFormat::vtt, CaptionFormat::srt}) {
    std::filesystem::path candidate = recording;
    candidate.replace_extension(std::string(fileExtension(format)));
    // A recording that already has this extension would otherwise pass as its own captions, being
    // exactly as new as itself.
    if (candidate == recording) continue;
    const auto captioned = modified(candidate);
    if (captioned && *captioned >= *recorded) return candidate;
  }
  return std::nullopt;
}

}  // namespace pictrove::CaptionFileChoice
