/*
 * Maps each video preset to its title, its size and frame rate limits and its file suffix. The
 * four functions are independent switches without shared state, so a new preset needs a case in
 * each of them.
 */
#include "Core/VideoPreset.h"

namespace pictrove {

std::string_view title(VideoPreset preset) {
  switch (preset) {
    case VideoPreset::hd720at30: return "720p, 30 fps";
    case VideoPreset::hd1080at30: return "1080p, 30 fps";
    case VideoPreset::hd1080at60: return "1080p, 60 fps";
    case VideoPreset::original: return "Original size and frame rate";
  }
  // Reached only by a value outside the enumerators, such as one from a cast.
  return {};
}

// Nullopt means no limit, so a caller must test for it before using the number.
std::optional<std::int64_t> maximumShortSide(VideoPreset preset) {
  switch (preset) {
    case VideoPreset::hd720at30: return 720;
    case VideoPreset::hd1080at30:
    case VideoPreset::hd1080at60: return 1080;
    case VideoPreset::original: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<double> maximumFrameRate(VideoPreset preset) {
  switch (preset) {
    case VideoPreset::hd720at30:
    case VideoPreset::hd1080at30: return 30;
    case VideoPreset::hd1080at60: return 60;
    case VideoPreset::original: return std::nullopt;
  }
  return std::nullopt;
}

std::string_view fileSuffix(VideoPreset preset) {
  switch (preset) {
    case VideoPreset::hd720at30: return "720p30";
    case VideoPreset::hd1080at30: return "1080p30";
    case VideoPreset::hd1080at60: return "1080p60";
    case VideoPreset::original: return "full size";
  }
  return {};
}

}  // namespace pictrove
