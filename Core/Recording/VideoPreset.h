#pragma once
// Sizes and frame-rate caps of a compressed copy of a recording.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/EnumTable.h"
#include "Core/Base/Geometry.h"
#include "Core/Recording/OutputSize.h"

namespace pictrove {

enum class VideoPreset { hd720at30, hd1080at30, hd1080at60, original };

template <>
struct EnumTraits<VideoPreset> {
  static constexpr std::array cases{
      EnumCase{VideoPreset::hd720at30, "hd720at30"}, EnumCase{VideoPreset::hd1080at30, "hd1080at30"},
      EnumCase{VideoPreset::hd1080at60, "hd1080at60"}, EnumCase{VideoPreset::original, "original"}};
};

std::string_view title(VideoPreset preset);
// The shorter side of the output is at most this; none keeps the source size.
std::optional<std::int64_t> maximumShortSide(VideoPreset preset);
// Frames per second at most; none keeps the source rate.
std::optional<double> maximumFrameRate(VideoPreset preset);
// Added to the exported file's base name; never translated.
std::string_view fileSuffix(VideoPreset preset);

// `base` followed by a space and the file suffix: "Recording full size".
std::string fileBaseName(VideoPreset preset, std::string_view base);
// Never larger than the source; both sides even.
OutputSize outputSize(VideoPreset preset, Size source);
// The source rate (30 when unusable) under the preset's cap, within 1...240.
double frameRate(VideoPreset preset, double sourceFrameRate);
// "1280 × 720, 30 fps"
std::string summary(VideoPreset preset, Size source, double sourceFrameRate);

}  // namespace pictrove
