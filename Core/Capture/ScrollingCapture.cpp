/*
 * Works out the pixel and point measures of a scrolling capture and places its floating control.
 */
#include "Core/Capture/ScrollingCapture.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/Rounding.h"

namespace pictrove::ScrollingCapture {

int ignoredRightColumns(double scale, int width) {
  double edge = Rounding::rounded(ignoredRightEdge * scale);
  int quarter = width >= 4 ? width / 4 : 0;
  // Negated so that a NaN edge also takes the quarter and never reaches the cast. At scale 2 the
  // edge is 32 columns, which a 100 pixel wide frame cuts to 25.
  if (!(edge < quarter)) return quarter;
  return static_cast<int>(edge);
}

std::int32_t autoScrollStep(double areaHeight) {
  double step = Rounding::rounded(0.4 * areaHeight);
  if (!(step >= 40)) return 40;
  return static_cast<std::int32_t>(std::min(step, 800.0));
}

std::string heightLabel(int pixels) { return "Height " + std::to_string(pixels) + " px"; }

Point controlOrigin(const Rect& area, Size size, const Rect& visibleFrame, double gap) {
  double y = area.minY() - gap - size.height;
  if (y < visibleFrame.minY()) {
    y = area.maxY() + gap;
    if (y + size.height > visibleFrame.maxY()) y = std::max(area.minY() + gap, visibleFrame.minY());
  }
  // The inner bound never drops below the left edge, so a control wider than the visible frame
  // starts there.
  double x = std::min(std::max(area.midX() - size.width / 2, visibleFrame.minX()),
                      std::max(visibleFrame.maxX() - size.width, visibleFrame.minX()));
  return {x, y};
}

}  // namespace pictrove::ScrollingCapture
