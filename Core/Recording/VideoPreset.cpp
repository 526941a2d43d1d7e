/*
 * Maps each export preset to its limits, texts and file suffix, and applies those limits to a
 * source. outputSize and frameRate only ever lower a usable source, never raise it, and summary
 * combines the two, so the text matches the values they return. A new preset needs a case in each
 * switch.
 */
#include "Core/Recording/VideoPreset.h"

#include <algorithm>
#include <cmath>

namespace pictrove {

std::string_view title(VideoPreset preset) {
  switch (preset) {
    case VideoPreset::hd720at30: return "720p, 30 fps";
    case VideoPreset::hd1080at30: return "1080p, 30 fps";
    case VideoPreset::hd1080at60: return "1080p, 60 fps";
    case VideoPreset::original: return "Original size and frame rate";
  }
  // Reached only by a value that is none of the enumerators.
  return {};
}

// Limits the short side, so portrait and landscape sources are treated alike; no value means no
// limit.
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

std::string fileBaseName(VideoPreset preset, std::string_view base) {
  return std::string(base) + " " + std::string(fileSuffix(preset));
}

OutputSize outputSize(VideoPreset preset, Size source) {
  OutputSize whole = OutputSize::videoSource(source);
  double scale = 1;
  if (auto shortSide = maximumShortSide(preset))
    scale = std::min(1.0, static_cast<double>(*shortSide) / static_cast<double>(std::min(whole.width, whole.height)));
  return whole.evenScaled(scale);
}

double frameRate(VideoPreset preset, double sourceFrameRate) {
  // An unusable rate, such as NaN or 0, counts as 30.
  double source = std::isfinite(sourceFrameRate) && sourceFrameRate >= 1 ? sourceFrameRate : 30;
  // Without a preset limit the source is its own cap, so only the final bound of 240 applies. A 24
  // fps source stays at 24 under a cap of 30.
  double cap = maximumFrameRate(preset).value_or(source);
  return std::clamp(std::min(cap, source), 1.0, 240.0);
}

std::string summary(VideoPreset preset, Size source, double sourceFrameRate) {
  return outputSize(preset, source).summary(frameRate(preset, sourceFrameRate));
}

}  // namespace pictrove
