/*
 * Sizes the bubble from the area's short side, insets it by a margin and snaps it to device
 * pixels. `frame` builds on `side` and `margin` in y-down coordinates, and `windowFrame` turns its
 * result into y-up global ones.
 */
#include "Core/Recording/CameraBubbleLayout.h"

#include <algorithm>
#include <cmath>

namespace pictrove::CameraBubbleLayout {

double margin(Size area) {
  double shortSide = std::min(area.width, area.height);
  if (shortSide <= 0) return 0;
  return std::min(shortSide / 20, maximumMargin);
}

double side(CameraBubbleSize size, Size area) {
  double shortSide = std::min(area.width, area.height);
  if (shortSide <= 0) return 0;
  double room = shortSide - 2 * margin(area);
  // Medium in a 1000 x 300 area: the share gives 120, less than the preset 180, and margins of 15
  // leave room for 270, so the side is 120. With a short side of 50 the room is 45, which wins
  // over the minimum of 48.
  double cap = std::max(std::min(maximumShare * shortSide, points(size)), minimumSide);
  return std::min(room, cap);
}

Rect frame(ScreenCorner corner, CameraBubbleSize size, Rect area, double scale) {
  double px = 1 / std::max(1.0, scale);
  Size areaSize{area.width(), area.height()};
  // Floored, not rounded, so that snapping does not make the bubble larger than `side` allows.
  double length = std::floor(side(size, areaSize) / px) * px;
  double m = margin(areaSize);
  bool left = corner == ScreenCorner::bottomLeft || corner == ScreenCorner::topLeft;
  bool top = corner == ScreenCorner::topLeft || corner == ScreenCorner::topRight;
  double x = left ? area.minX() + m : area.maxX() - m - length;
  double y = top ? area.minY() + m : area.maxY() - m - length;
  return {std::round(x / px) * px, std::round(y / px) * px, length, length};
}

Rect windowFrame(ScreenCorner corner, CameraBubbleSize size, std::optional<Rect> area, const DisplayInfo& display) {
  Rect local = frame(corner, size, area.value_or(display.localBounds()), display.scale);
  // The y axis flips: the local bottom edge, `maxY`, is measured down from the display's top to
  // give the global origin.
  return {display.frame.minX() + local.minX(), display.frame.maxY() - local.maxY(), local.size.width,
          local.size.height};
}

ScreenCorner nearestCorner(Point point, Rect rect) {
  bool top = point.y < rect.midY();
  bool right = point.x >= rect.midX();
  if (top) return right ? ScreenCorner::topRight : ScreenCorner::topLeft;
  return right ? ScreenCorner::bottomRight : ScreenCorner::bottomLeft;
}

double cornerRadius(CameraBubbleShape shape, double side) {
  return shape == CameraBubbleShape::roundedSquare ? std::round(side * 0.22) : side * 0.5;
}

}  // namespace pictrove::CameraBubbleLayout
