#pragma once
// Where the stacked Quick Access cards go in a corner of a screen, and the
// thumbnail size of an image. Screen points, y up.
#include <vector>

#include "Core/Base/Geometry.h"
#include "Core/Base/ScreenCorner.h"

namespace pictrove::QuickAccessLayout {

// The card frames, newest first; stops at the first card that no longer fits
// in the area, so the list may be shorter than `count`.
std::vector<Rect> frames(int count, const Rect& area, ScreenCorner corner, Size size, double margin, double spacing);

// How far a frame laid out in `area` lies from the two edges that meet at
// `corner`: its side edge, and its bottom or top one. A desktop whose part
// left to windows is smaller than the screen (its panels) keeps each window
// of a stack as far from those same edges, so the stack keeps its spacing,
// however far up the screen it reaches.
struct CornerInset {
  double horizontal = 0;
  double vertical = 0;
  friend bool operator==(const CornerInset&, const CornerInset&) = default;
};
CornerInset insetFromCorner(const Rect& frame, const Rect& area, ScreenCorner corner);

// `maxSide` on the longer side, the aspect kept, each side at least `minSide`,
// whole points.
Size thumbnailSize(Size image, double maxSide, double minSide);

}  // namespace pictrove::QuickAccessLayout
