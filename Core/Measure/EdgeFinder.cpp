/*
 * Walks left, right, up and down from a pixel until a step differs too much or the image ends.
 */
#include "Core/Measure/EdgeFinder.h"

namespace pictrove::EdgeFinder {

namespace {

int walk(const PixelBuffer& buffer, PixelPoint from, int dx, int dy, int tolerance) {
  int passed = 0;
  PixelColor previous = buffer.color(from);
  for (PixelPoint p = from.offset(dx, dy); buffer.contains(p); p = p.offset(dx, dy)) {
    PixelColor here = buffer.color(p);
    if (here.difference(previous) > tolerance) break;
    // With reds 10, 20, 30, 60 and tolerance 16, two steps of 10 pass and the step of 30 stops:
    // the result is 2, without the starting pixel.
    previous = here;
    ++passed;
  }
  return passed;
}

}  // namespace

RulerSpans spans(const PixelBuffer& buffer, PixelPoint at, int tolerance) {
  if (!buffer.contains(at)) return {};
  return {walk(buffer, at, -1, 0, tolerance), walk(buffer, at, 1, 0, tolerance), walk(buffer, at, 0, -1, tolerance),
          walk(buffer, at, 0, 1, tolerance)};
}

}  // namespace pictrove::EdgeFinder
