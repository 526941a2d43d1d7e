#pragma once
#include "Core/Beautify/BeautifyStyle.h"
#include "Core/Base/Geometry.h"

namespace pictrove {

// The geometry of a beautified image, in pixels with the origin at the
// canvas's top-left corner. For the original size the style's numbers are
// points scaled by the capture's scale; for fixed sizes they are pixels.
struct BeautifyLayout {
  Size canvas;
  Rect imageRect;
  double cornerRadius = 0;
  double shadowRadius = 0;  // 0: no shadow
  double scale = 1;         // pixels per point of the finished image

  BeautifyLayout(Size imageSize, double scale, const BeautifyStyle& style);

  friend bool operator==(const BeautifyLayout&, const BeautifyLayout&) = default;
};

}  // namespace pictrove
