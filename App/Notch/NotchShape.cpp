#include "App/Notch/NotchShape.h"

#include <algorithm>

namespace pictrove {

QPainterPath NotchShape::path(const QRectF& rect) const {
  double minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();
  double w = rect.width(), h = rect.height();
  // A narrow frame shrinks the shoulders and the radius, so the outline
  // never crosses itself.
  double s = std::max(0.0, std::min(shoulder, w * 0.25));
  double r = std::max(0.0, std::min({bottomRadius, h * 0.5, (w - 2 * s) * 0.5}));
  QPainterPath path;
  path.moveTo(minX, minY);
  path.quadTo(minX + s, minY, minX + s, minY + s);
  path.lineTo(minX + s, maxY - r);
  path.quadTo(minX + s, maxY, minX + s + r, maxY);
  path.lineTo(maxX - s - r, maxY);
  path.quadTo(maxX - s, maxY, maxX - s, maxY - r);
  path.lineTo(maxX - s, minY + s);
  path.quadTo(maxX - s, minY, maxX, minY);
  path.closeSubpath();
  return path;
}

}  // namespace pictrove
