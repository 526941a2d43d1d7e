/*
 * Places a capture on its beautified canvas. The constructor picks a margin, sizes the image to
 * the room left, positions it and sets the corner and shadow radii, with a branch for each size
 * kind. Fixed sizes may shrink the capture and work at scale 1; the original size keeps the
 * capture's own pixels and grows the canvas around them.
 */
#include "Core/Beautify/BeautifyLayout.h"

#include <algorithm>
#include <cmath>

namespace pictrove {

namespace {

struct Fit {
  double margin, width, height;
};

// The capture shrunk (never enlarged) to fit within the room left by the
// margins.
Fit fitted(double w0, double h0, double margin, double roomWidth, double roomHeight) {
  // One factor for both sides keeps the proportions. A 3200 by 1800 capture with margin 80 on a
  // 1600 by 900 canvas gets min(0.45, 0.411, 1), so 1316 by 740.
  double f = std::min({(roomWidth - 2 * margin) / w0, (roomHeight - 2 * margin) / h0, 1.0});
  return {margin, std::max(1.0, std::round(f * w0)), std::max(1.0, std::round(f * h0))};
}

}  // namespace

BeautifyLayout::BeautifyLayout(Size imageSize, double captureScale, const BeautifyStyle& style) {
  // Sides below 1 count as 1, so fitted() has no zero to divide by.
  double w0 = imageSize.width >= 1 ? imageSize.width : 1;
  double h0 = imageSize.height >= 1 ? imageSize.height : 1;
  const BeautifySize& size = style.size;

  switch (size.kind) {
    case BeautifySize::Kind::canvas: {
      double W = size.width, H = size.height;
      // A margin never takes more than three eighths of the shorter side.
      double margin = std::min<double>(style.padding, std::floor(std::min(W, H) * 3 / 8));
      Fit fit = fitted(w0, h0, margin, W, H);
      canvas = {W, H};
      imageRect = {std::floor((W - fit.width) / 2), std::floor((H - fit.height) / 2), fit.width, fit.height};
      cornerRadius = style.cornerRadius;
      shadowRadius = style.shadow;
      scale = 1;
      break;
    }
    case BeautifySize::Kind::width: {
      double W = size.width;
      double margin = std::min<double>(style.padding, std::floor(W * 3 / 8));
      // Never taller than the largest side a size may have.
      Fit fit = fitted(w0, h0, margin, W, BeautifySize::maximumSide);
      canvas = {W, fit.height + 2 * margin};
      imageRect = {std::floor((W - fit.width) / 2), margin, fit.width, fit.height};
      cornerRadius = style.cornerRadius;
      shadowRadius = style.shadow;
      scale = 1;
      break;
    }
    case BeautifySize::Kind::original: {
      double s = captureScale > 1 ? captureScale : 1;
      double margin = std::round(style.padding * s);
      canvas = {w0 + 2 * margin, h0 + 2 * margin};
      imageRect = {margin, margin, w0, h0};
      cornerRadius = style.cornerRadius * s;
      // Without a margin the image fills the canvas and leaves no room for a shadow.
      shadowRadius = margin > 0 ? style.shadow * s : 0;
      scale = s;
      break;
    }
  }
  // Half the shorter side is the limit, so a 100 by 40 image gets at most 20.
  cornerRadius = std::min(cornerRadius, std::min(imageRect.width(), imageRect.height()) / 2);
}

}  // namespace pictrove
