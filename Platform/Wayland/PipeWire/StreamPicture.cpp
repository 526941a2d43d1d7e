/*
 * Cuts the recorded rectangle out of a stream picture and stores it as tightly packed rows,
 * reusing the pixel vector from one picture to the next.
 */
#include "Platform/Wayland/PipeWire/StreamPicture.h"

#include <cstring>

namespace pictrove {

bool StreamPicture::take(const std::uint8_t* source, int stride, QSize size, StreamPixels order, QRect crop) {
  // Clipped first, so the copy stays inside the picture: a crop from x 1900, 100 wide, in a 1920
  // wide picture keeps 20 columns.
  crop = crop.intersected(QRect(QPoint(0, 0), size));
  if (source == nullptr || crop.isEmpty() || stride < size.width() * 4) return false;
  width = crop.width();
  height = crop.height();
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  pixels.resize(row * static_cast<std::size_t>(height));
  // Where blue, green and red sit in each four bytes of the source.
  int b = 0, g = 1, r = 2;
  switch (order) {
    case StreamPixels::bgrx: break;
    case StreamPixels::rgbx: b = 2, g = 1, r = 0; break;
    case StreamPixels::xrgb: b = 3, g = 2, r = 1; break;
    case StreamPixels::xbgr: b = 1, g = 2, r = 3; break;
  }
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* from = source + static_cast<std::size_t>(crop.y() + y) * stride + std::size_t(crop.x()) * 4;
    std::uint8_t* to = pixels.data() + row * static_cast<std::size_t>(y);
    // The order already fits, so whole rows are copied and the fourth byte stays as sent; the
    // other orders set it to 0xff.
    if (order == StreamPixels::bgrx) {
      std::memcpy(to, from, row);
      continue;
    }
    for (int x = 0; x < width; ++x, from += 4, to += 4) {
      to[0] = from[b];
      to[1] = from[g];
      to[2] = from[r];
      to[3] = 0xff;
    }
  }
  return true;
}

}  // namespace pictrove
