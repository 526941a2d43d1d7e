#pragma once
#include <QPainterPath>
#include <QRectF>

namespace pictrove {

// The notch HUD's outline: concave shoulders at the top corners joining the
// full-width top edge to a narrower rounded body (y grows downwards).
struct NotchShape {
  double shoulder = 0;
  double bottomRadius = 0;

  QPainterPath path(const QRectF& rect) const;
};

}  // namespace pictrove
