#pragma once
// Whole-pixel width and height of an exported or recorded video.
#include <cmath>
#include <cstdint>
#include <string>

namespace pictrove {

struct OutputSize {
  std::int64_t width = 0;
  std::int64_t height = 0;

  friend bool operator==(const OutputSize&, const OutputSize&) = default;

  // The export window's line: "1280 × 720, 30 fps"; the rate to the nearest whole.
  std::string summary(double frameRate) const {
    return std::to_string(width) + " \u00D7 " + std::to_string(height) + ", " + std::to_string(nearest(frameRate)) +
           " fps";
  }

  // Whole numbers from sizes that may be absurd: not a number gives 0 and the
  // ends of the 64-bit range hold, so no conversion overflows.
  static std::int64_t saturated(double v) {
    if (std::isnan(v)) return 0;
    if (v <= -9.2233720368547758e18) return INT64_MIN;
    if (v >= 9.2233720368547758e18) return INT64_MAX;
    return static_cast<std::int64_t>(v);
  }
  // Nearest, halves away from zero.
  static std::int64_t nearest(double v) { return saturated(std::round(v)); }
  // Toward minus infinity, with a hair of slack so 719.99999 counts as 720.
  static std::int64_t floorWithSlack(double v) { return saturated(std::floor(v + 0.0001)); }
  // Encoders want even sides: odd ones lose a pixel, and nothing is below 2.
  static std::int64_t even(std::int64_t v) { return v < 4 ? 2 : v - v % 2; }
};

}  // namespace pictrove
