#include "Core/Capture/ScrollNotches.h"

#include <algorithm>
#include <cmath>

namespace pictrove {

int ScrollNotches::next(double wantedPixels, int frameHeight) const {
  if (!pixelsPerNotch || !(*pixelsPerNotch > 0)) return 1;
  int notches = static_cast<int>(std::lround(wantedPixels / *pixelsPerNotch));
  // Half a frame at most: the stitcher needs a fifth of it to match.
  int most = static_cast<int>(std::floor(frameHeight / 2.0 / *pixelsPerNotch));
  return std::max(1, std::min(notches, most));
}

void ScrollNotches::appended(int rows) {
  // The last scroll of a page stops short: only the largest move per notch counts.
  if (pending > 0 && rows > 0) {
    double each = double(rows) / pending;
    if (!pixelsPerNotch || each > *pixelsPerNotch) pixelsPerNotch = each;
  }
  pending = 0;
}

}  // namespace pictrove
