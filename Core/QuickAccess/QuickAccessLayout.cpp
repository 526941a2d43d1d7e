/*
 * Places and measures rectangles by plain arithmetic in y-up coordinates, keeping no state between
 * calls. Cards stack away from the bottom or top edge of the chosen corner, and `insetFromCorner`
 * measures a frame against the same two edges that `frames` starts from.
 */
#include "Core/QuickAccess/QuickAccessLayout.h"

#include <algorithm>

#include "Core/Base/Rounding.h"

namespace pictrove::QuickAccessLayout {

std::vector<Rect> frames(int count, const Rect& area, ScreenCorner corner, Size size, double margin, double spacing) {
  std::vector<Rect> out;
  bool right = corner == ScreenCorner::bottomRight || corner == ScreenCorner::topRight;
  bool bottom = corner == ScreenCorner::bottomLeft || corner == ScreenCorner::bottomRight;
  double x = right ? area.maxX() - margin - size.width : area.minX() + margin;
  for (int i = 0; i < count; ++i) {
    double offset = i * (spacing + size.height);
    double y = bottom ? area.minY() + margin + offset : area.maxY() - margin - size.height - offset;
    Rect frame{x, y, size.width, size.height};
    // With positive spacing every later card lies further out, so the first misfit ends the stack.
    // If card 0 does not fit, the list is empty.
    if (!area.contains(frame)) break;
    out.push_back(frame);
  }
  return out;
}

CornerInset insetFromCorner(const Rect& frame, const Rect& area, ScreenCorner corner) {
  const bool right = corner == ScreenCorner::bottomRight || corner == ScreenCorner::topRight;
  const bool bottom = corner == ScreenCorner::bottomLeft || corner == ScreenCorner::bottomRight;
  return {right ? area.maxX() - frame.maxX() : frame.minX() - area.minX(),
          bottom ? frame.minY() - area.minY() : area.maxY() - frame.maxY()};
}

Size thumbnailSize(Size image, double maxSide, double minSide) {
  // The negated tests also catch NaN, which `<= 0` would let through.
  if (!(image.width > 0) || !(image.height > 0)) return {maxSide, 0.6 * maxSide};
  double aspect = image.width / image.height;
  Size out = aspect >= 1 ? Size{maxSide, maxSide / aspect} : Size{maxSide * aspect, maxSide};
  // Raising the thin side gives up the aspect: 1000 x 100 with limits 200 and 60 gives 200 x 20,
  // then 200 x 60.
  return {Rounding::rounded(std::max(out.width, minSide)), Rounding::rounded(std::max(out.height, minSide))};
}

}  // namespace pictrove::QuickAccessLayout
