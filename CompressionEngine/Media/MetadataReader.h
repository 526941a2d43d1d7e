#pragma once
// What a photo or video file says about itself: camera, date, place and, for
// photos, colour model and bit depth. Never fails: what can't be read is
// absent.
#include <filesystem>

#include "Core/Base/TimeZone.h"
#include "CompressionEngine/Core/MediaMetadata.h"

namespace pictrove::engine::MetadataReader {

// `zone` is the one a date without an offset was taken in.
MediaMetadata image(const std::filesystem::path& file, const TimeZone& zone);
MediaMetadata video(const std::filesystem::path& file);

}  // namespace pictrove::engine::MetadataReader
