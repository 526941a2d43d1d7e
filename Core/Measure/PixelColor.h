#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace pictrove {

// One 8-bit RGBA pixel.
struct PixelColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 0;

  // The largest of the four channel differences, 0 to 255.
  int difference(const PixelColor& other) const {
    return std::max({std::abs(red - other.red), std::abs(green - other.green), std::abs(blue - other.blue),
                     std::abs(alpha - other.alpha)});
  }

  friend bool operator==(const PixelColor&, const PixelColor&) = default;
};

}  // namespace pictrove
