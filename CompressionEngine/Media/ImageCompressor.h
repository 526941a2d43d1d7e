#pragma once
// The still-image side of the engine: what a photo is (size as shown, format,
// alpha), and a compressed copy of it fitting a byte limit or at a quality
// level. The source is decoded once per compression; its EXIF block travels
// into the copy with the orientation reset (the pixels are written upright)
// and the location taken out unless it is kept.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "CompressionEngine/Core/ImageFormatChoice.h"
#include "CompressionEngine/Core/ImagePlanner.h"
#include "CompressionEngine/Core/SizeGoal.h"
#include "CompressionEngine/Media/EngineFailure.h"

namespace pictrove::engine {

struct InspectedImage {
  std::filesystem::path url;
  ImageSourceInfo info;
  std::string formatName;  // "JPEG", "HEIC", "PNG", "TIFF", ... or "Image"

  friend bool operator==(const InspectedImage&, const InspectedImage&) = default;
};

struct ImageCompressionResult {
  std::filesystem::path url;
  std::int64_t bytes = 0;
  ImageOutputFormat format = ImageOutputFormat::jpeg;
  std::int64_t width = 0;
  std::int64_t height = 0;
  ImageAttempt attempt;
  std::optional<std::int64_t> maximumBytes;  // size goals only
  std::optional<bool> metLimit;              // size goals only

  friend bool operator==(const ImageCompressionResult&, const ImageCompressionResult&) = default;
};

namespace ImageInspector {

// unreadableImage for anything that isn't an image this system reads, or
// whose pixels would not fit in memory.
Outcome<InspectedImage> inspect(const std::filesystem::path& file);

}  // namespace ImageInspector

namespace ImageCompressor {

// The largest image decoded, in pixels; a header claiming more is refused.
inline constexpr std::int64_t mostPixels = std::int64_t(1) << 28;

Outcome<ImageCompressionResult> compress(const InspectedImage& image, const SizeGoal& goal,
                                         ImageFormatChoice formatChoice, bool keepLocation,
                                         const std::filesystem::path& folder,
                                         const std::optional<std::string>& fileName,
                                         const std::function<void(double)>& progress, std::stop_token stop = {});

}  // namespace ImageCompressor

}  // namespace pictrove::engine
