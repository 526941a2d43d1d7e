#pragma once
// The colour of each pixel of the pattern the coloured window paints on the
// output `output` (0 the leftmost): no two neighbours alike, and the
// outputs unlike each other.
#include <QColor>

namespace pictrove {

inline QRgb patternPixel(int x, int y, int output) {
  return qRgb((x * 7 + 90 * output) % 256, (y * 5 + 40 * output) % 256, (x + 3 * y) % 256);
}

}  // namespace pictrove
