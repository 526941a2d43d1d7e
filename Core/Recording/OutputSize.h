#pragma once
// Whole-pixel width and height of an exported or recorded video.
#include <algorithm>
#include <cstdint>
#include <string>

#include "Core/Base/Geometry.h"
#include "Core/Base/Saturating.h"

namespace pictrove {

struct OutputSize {
  std::int64_t width = 0;
  std::int64_t height = 0;

  friend bool operator==(const OutputSize&, const OutputSize&) = default;

  // The export window's line: "1280 × 720, 30 fps"; the rate to the nearest whole.
  std::string summary(double frameRate) const {
    return std::to_string(width) + " \u00D7 " + std::to_string(height) + ", " + std::to_string(Saturating::rounded(frameRate)) +
           " fps";
  }

  // The whole sides a video is sized from: nearest, at least 2.
  static OutputSize videoSource(Size source) {
    return {std::max<std::int64_t>(Saturating::rounded(source.width), 2),
            std::max<std::int64_t>(Saturating::rounded(source.height), 2)};
  }

  // Both sides times `factor`, floored with a hair of slack (so 719.99999
  // counts as 720) and made even, as video encoders want: an odd side loses a
  // pixel and nothing is below 2.
  OutputSize evenScaled(double factor) const {
    auto side = [factor](std::int64_t v) {
      std::int64_t scaled = Saturating::floored(static_cast<double>(v) * factor + 0.0001);
      return scaled < 4 ? 2 : scaled - scaled % 2;
    };
    return {side(width), side(height)};
  }
};

}  // namespace pictrove
