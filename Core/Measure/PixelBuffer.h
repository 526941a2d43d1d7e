#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Core/Measure/PixelColor.h"
#include "Core/Measure/PixelPoint.h"

namespace pictrove {

// A frozen screen image: RGBA bytes row by row from the top, without gaps.
// The byte count always equals width × height × 4.
class PixelBuffer {
 public:
  PixelBuffer() = default;
  // Each pixel from one call, rows from the top, each row from the left.
  PixelBuffer(int width, int height, const std::function<PixelColor(PixelPoint)>& color);
  // Nothing when the byte count does not match the size.
  static std::optional<PixelBuffer> fromBytes(int width, int height, std::vector<std::uint8_t> bytes);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  bool contains(PixelPoint p) const { return p.x >= 0 && p.x < width_ && p.y >= 0 && p.y < height_; }
  PixelPoint clamped(PixelPoint p) const;
  // Callers ask only for points inside; any other reads as clear black rather
  // than outside the bytes.
  PixelColor color(PixelPoint p) const;

  friend bool operator==(const PixelBuffer&, const PixelBuffer&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace pictrove
