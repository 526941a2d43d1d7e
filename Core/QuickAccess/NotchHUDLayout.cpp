/*
 * Computes the panel's frame for each shape, and the place of a capture's picture inside it, with
 * y up.
 */
#include "Core/QuickAccess/NotchHUDLayout.h"

#include <algorithm>

namespace pictrove::NotchHUDLayout {

Rect frame(const NotchHUDShape& shape, const Rect& notch, const Rect& screenFrame) {
  double width = 0, height = 0;
  switch (shape.kind) {
    case NotchHUDShape::Kind::collapsed: return notch;
    case NotchHUDShape::Kind::wings:
      width = notch.width() + 2 * wingWidth;
      height = notch.height();
      break;
    case NotchHUDShape::Kind::dropdown:
      // A dropdown is never narrower than the wings, before the limit to the screen's width.
      width = std::max(shape.width, notch.width() + 2 * wingWidth);
      height = notch.height() + shape.contentHeight;
      break;
  }
  width = std::min(width, screenFrame.width());
  // Centred on the notch, then pushed back inside the screen. The width is limited first, so
  // moving one edge in cannot push the other out.
  double x = notch.midX() - width / 2;
  if (x < screenFrame.minX()) x = screenFrame.minX();
  if (x + width > screenFrame.maxX()) x = screenFrame.maxX() - width;
  // The top edge stays at the notch's top, so added height grows downward.
  return {x, notch.maxY() - height, width, height};
}

Rect transitionFrame(const Rect& from, const Rect& to) { return from.united(to); }

Rect captureThumbnailFrame(Size imageSize, const Rect& hudFrame, double notchHeight) {
  Rect box{hudFrame.minX() + 18, hudFrame.minY() + captureInset, hudFrame.width() - 36,
           hudFrame.height() - notchHeight - captureInset - captureTopGap};
  // Returning the whole box here avoids dividing by an empty image's sides.
  if (!(imageSize.width > 0 && imageSize.height > 0 && box.size.width > 0 && box.size.height > 0)) return box;
  // The smaller ratio fits the whole picture: 100 × 50 in a box of 300 × 100 doubles to 200 × 100,
  // with 50 free on each side.
  double scale = std::min(box.size.width / imageSize.width, box.size.height / imageSize.height);
  double w = imageSize.width * scale, h = imageSize.height * scale;
  return {box.midX() - w / 2, box.midY() - h / 2, w, h};
}

}  // namespace pictrove::NotchHUDLayout
