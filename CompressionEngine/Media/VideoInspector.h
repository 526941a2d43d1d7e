#pragma once
// Reads a video file once, before it is compressed, and describes it in the
// engine's terms. Reads headers only; no frame is decoded.
#include <cstdint>
#include <filesystem>
#include <string>

#include "CompressionEngine/Media/EngineFailure.h"
#include "CompressionEngine/Media/InspectedVideo.h"

namespace pictrove::engine::VideoInspector {

// protectedContent, unreadable, noVideoTrack, or the system's error for a
// file that cannot be opened.
Outcome<InspectedVideo> inspect(const std::filesystem::path& file);

// The display name of a track's four-character code.
std::string codecName(std::uint32_t fourCharacterCode);

}  // namespace pictrove::engine::VideoInspector
