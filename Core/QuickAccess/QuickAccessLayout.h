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

// `maxSide` on the longer side, the aspect kept, each side at least `minSide`,
// whole points.
Size thumbnailSize(Size image, double maxSide, double minSide);

}  // namespace pictrove::QuickAccessLayout
