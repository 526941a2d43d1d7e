/*
 * Carries a window's distance from a screen corner over to another area: insetOf measures it, and
 * placedIn applies it to the work area, rounded to whole pixels.
 */
#include "Platform/Wayland/CornerPlacement.h"

#include <cmath>

namespace pictrove::CornerPlacement {

namespace {

bool onTheRight(ScreenCorner corner) { return corner == ScreenCorner::bottomRight || corner == ScreenCorner::topRight; }
bool atTheBottom(ScreenCorner corner) {
  return corner == ScreenCorner::bottomLeft || corner == ScreenCorner::bottomRight;
}

}  // namespace

QuickAccessLayout::CornerInset insetOf(const QRect& frame, const QRect& area, ScreenCorner corner) {
  // The layout's y grows upward.
  const double top = area.y(), bottom = area.y() + area.height();
  // Mirrors y within the area: for an area from 0 to 1000, a frame at y 900 and 80 high lands at
  // 1000 - 980 = 20.
  auto upward = [&](const QRect& r) { return Rect(r.x(), top + bottom - (r.y() + r.height()), r.width(), r.height()); };
  return QuickAccessLayout::insetFromCorner(upward(frame), upward(area), corner);
}

QRect placedIn(const QuickAccessLayout::CornerInset& inset, QSize size, const QRect& work, ScreenCorner corner) {
  const int h = int(std::lround(inset.horizontal)), v = int(std::lround(inset.vertical));
  const int x = onTheRight(corner) ? work.x() + work.width() - h - size.width() : work.x() + h;
  // With a work height of 1080, an inset of 20 and a height of 200, a bottom corner gives y = 860.
  const int y = atTheBottom(corner) ? work.y() + work.height() - v - size.height() : work.y() + v;
  return {QPoint(x, y), size};
}

}  // namespace pictrove::CornerPlacement
