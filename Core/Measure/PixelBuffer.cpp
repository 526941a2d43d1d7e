/*
 * Stores an image as one run of RGBA bytes, filled from a function or taken from a vector. Both
 * ways tie the byte count to the size, so color needs only a bounds check before indexing.
 */
#include "Core/Measure/PixelBuffer.h"

#include <algorithm>

namespace pictrove {

PixelBuffer::PixelBuffer(int width, int height, const std::function<PixelColor(PixelPoint)>& color)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  // Widened before multiplying, as 50000 × 50000 pixels already exceed an int.
  bytes_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
  std::size_t at = 0;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      PixelColor c = color({x, y});
      bytes_[at++] = c.red;
      bytes_[at++] = c.green;
      bytes_[at++] = c.blue;
      bytes_[at++] = c.alpha;
    }
  }
}

std::optional<PixelBuffer> PixelBuffer::fromBytes(int width, int height, std::vector<std::uint8_t> bytes) {
  // Must precede the casts below, which would turn a negative size into a huge one.
  if (width < 0 || height < 0) return std::nullopt;
  if (bytes.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return std::nullopt;
  PixelBuffer buffer;
  buffer.width_ = width;
  buffer.height_ = height;
  buffer.bytes_ = std::move(bytes);
  return buffer;
}

PixelPoint PixelBuffer::clamped(PixelPoint p) const {
  return {std::clamp(p.x, 0, std::max(width_ - 1, 0)), std::clamp(p.y, 0, std::max(height_ - 1, 0))};
}

PixelColor PixelBuffer::color(PixelPoint p) const {
  if (!contains(p)) return {};
  // At width 10, point (3, 2) starts at byte (2 × 10 + 3) × 4 = 92.
  std::size_t at = (static_cast<std::size_t>(p.y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(p.x)) * 4;
  return {bytes_[at], bytes_[at + 1], bytes_[at + 2], bytes_[at + 3]};
}

}  // namespace pictrove
