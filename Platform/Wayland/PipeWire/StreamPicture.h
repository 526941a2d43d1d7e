#pragma once
// Part of the FrameSource (Platform/FrameSource.h) of Wayland desktops.
// A picture of the desktop's screen stream made into a recording's frame:
// the recorded rectangle cut out, its bytes put in the order B, G, R, x.
#include <cstdint>
#include <vector>

#include <QRect>
#include <QSize>

namespace pictrove {

// The byte orders a stream may be negotiated in, first byte first.
enum class StreamPixels { bgrx, rgbx, xrgb, xbgr };

struct StreamPicture {
  std::vector<std::uint8_t> pixels;  // rows of width * 4 bytes, no padding
  int width = 0;
  int height = 0;

  // Copies the part of `crop` inside a `size` picture at `source` (rows
  // `stride` bytes apart); false, keeping what it held, when nothing of
  // `crop` is inside or the rows don't fit their stride.
  bool take(const std::uint8_t* source, int stride, QSize size, StreamPixels order, QRect crop);
};

}  // namespace pictrove
