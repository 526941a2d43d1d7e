/*
 * Converts between points on the screen and pixels of a display's image. A global point, y up,
 * first picks its display, then becomes local with y down, and only then is scaled and limited to
 * a pixel. Dragged boxes take another path: they are rounded to the edges between pixels.
 */
#include "Core/Measure/RulerGeometry.h"

#include <algorithm>
#include <cmath>

#include "Core/Capture/CaptureGeometry.h"

namespace pictrove::RulerGeometry {

namespace {

// 0…max(last, 0), NaN counting as 0, without overflowing an int.
int limitedIndex(double v, double count) {
  double last = std::max(std::trunc(count) - 1, 0.0);
  // The negated test also catches NaN, which v < 0 would let through to the cast.
  if (!(v >= 0)) return 0;
  return static_cast<int>(std::min(v, last));
}

}  // namespace

PixelPoint pixel(Point at, double scale, Size pixelSize) {
  return {limitedIndex(std::floor(at.x * scale), pixelSize.width),
          limitedIndex(std::floor(at.y * scale), pixelSize.height)};
}

std::optional<LocatedPixel> locate(Point global, const std::vector<DisplayInfo>& displays) {
  auto display = CaptureGeometry::display(global, displays);
  if (!display) return std::nullopt;
  const Rect& frame = display->frame;
  // The frame's top edge becomes 0: with maxY 900, a global y of 890 is local 10, row 20 at scale
  // 2.
  Point local{global.x - frame.minX(), frame.maxY() - global.y};
  Size pixels{std::round(frame.width() * display->scale), std::round(frame.height() * display->scale)};
  return LocatedPixel{*display, pixel(local, display->scale, pixels)};
}

Rect localRect(const Rect& pixels, double scale) {
  Rect s = pixels.standardized();
  return {s.minX() / scale, s.minY() / scale, s.width() / scale, s.height() / scale};
}

Rect dragBox(Point from, Point to, bool lockToLine, double scale, Size pixelSize) {
  auto onGrid = [&](Point p) {
    // Edges may equal the size itself: an image 100 wide has edges 0 to 100 but pixels 0 to 99.
    return Point{std::clamp(std::round(p.x * scale), 0.0, std::max(pixelSize.width, 0.0)),
                 std::clamp(std::round(p.y * scale), 0.0, std::max(pixelSize.height, 0.0))};
  };
  Point start = onGrid(from), end = onGrid(to);
  if (lockToLine) {
    // A tie keeps the horizontal line.
    if (std::abs(end.x - start.x) >= std::abs(end.y - start.y)) end.y = start.y;
    else end.x = start.x;
  }
  return {std::min(start.x, end.x), std::min(start.y, end.y), std::abs(end.x - start.x), std::abs(end.y - start.y)};
}

}  // namespace pictrove::RulerGeometry
