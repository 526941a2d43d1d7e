/*
 * Computes the rects, distances and points that drags, hit tests and arrows need, keeping no state
 * between calls. rect and resize share makeSquare for constrained drags, and both let a drag cross
 * the fixed corner or edge by flipping the rect instead of giving it negative sides.
 * rectHandlePoints places the grips through point, and nearestHandle then picks among such points
 * for a press.
 */
#include "Core/Annotation/AnnotationGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pictrove::AnnotationGeometry {

namespace {

// Both sides become the larger magnitude with their own signs; zero counts as
// positive.
void makeSquare(double& w, double& h) {
  double side = std::max(std::abs(w), std::abs(h));
  // The test against zero is there because signbit is also true for -0.0. For example, 30 and -10
  // become 30 and -30.
  w = std::signbit(w) && w != 0 ? -side : side;
  h = std::signbit(h) && h != 0 ? -side : side;
}

}  // namespace

Rect rect(Point from, Point to, bool square) {
  double w = to.x - from.x, h = to.y - from.y;
  if (square) makeSquare(w, h);
  return Rect(from.x, from.y, w, h).standardized();
}

double distance(Point p, Point a, Point b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double lengthSquared = dx * dx + dy * dy;
  Point nearest = a;
  if (lengthSquared > 0) {
    // t is the position of the closest point along the segment, limited to 0 through 1 so that
    // points beyond an end measure to that end. Equal ends skip this division by zero and measure
    // to a.
    double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    nearest = {a.x + t * dx, a.y + t * dy};
  }
  return std::hypot(p.x - nearest.x, p.y - nearest.y);
}

Rect resize(const Rect& r, AnnotationHandle handle, Point p, bool square) {
  if (isCorner(handle)) {
    Point anchor = point(opposite(handle), r);
    double w = p.x - anchor.x, h = p.y - anchor.y;
    if (square) makeSquare(w, h);
    return Rect(anchor.x, anchor.y, w, h).standardized();
  }
  Rect s = r.standardized();
  switch (handle) {
    case AnnotationHandle::top:
      // The bottom edge stays fixed. With edges at y 10 and 30, dragging the top to 40 gives a
      // rect from 30 to 40.
      return {s.minX(), std::min(s.maxY(), p.y), s.width(), std::abs(s.maxY() - p.y)};
    case AnnotationHandle::bottom:
      return {s.minX(), std::min(s.minY(), p.y), s.width(), std::abs(p.y - s.minY())};
    case AnnotationHandle::left:
      return {std::min(s.maxX(), p.x), s.minY(), std::abs(s.maxX() - p.x), s.height()};
    case AnnotationHandle::right:
      return {std::min(s.minX(), p.x), s.minY(), std::abs(p.x - s.minX()), s.height()};
    default:
      return r;
  }
}

Point point(AnnotationHandle handle, const Rect& r) {
  switch (handle) {
    case AnnotationHandle::topLeft:
    case AnnotationHandle::start: return {r.minX(), r.minY()};
    case AnnotationHandle::top: return {r.midX(), r.minY()};
    case AnnotationHandle::topRight: return {r.maxX(), r.minY()};
    case AnnotationHandle::right: return {r.maxX(), r.midY()};
    case AnnotationHandle::bottomRight:
    case AnnotationHandle::end: return {r.maxX(), r.maxY()};
    case AnnotationHandle::bottom: return {r.midX(), r.maxY()};
    case AnnotationHandle::bottomLeft: return {r.minX(), r.maxY()};
    case AnnotationHandle::left: return {r.minX(), r.midY()};
  }
  return {};
}

HandlePoints rectHandlePoints(const Rect& r) {
  HandlePoints out;
  for (auto h : rectHandles) out.emplace_back(h, point(h, r));
  return out;
}

std::optional<AnnotationHandle> nearestHandle(const HandlePoints& handles, Point p, double tolerance) {
  std::optional<AnnotationHandle> best;
  double bestDistance = 0;
  for (const auto& [h, at] : handles) {
    double d = std::hypot(p.x - at.x, p.y - at.y);
    if (d <= tolerance && (!best || d < bestDistance)) {
      best = h;
      bestDistance = d;
    }
  }
  return best;
}

Point constrainedAngle(Point from, Point to) {
  if (to == from) return to;
  double dx = to.x - from.x, dy = to.y - from.y;
  constexpr double step = std::numbers::pi / 4;
  // Rounds to a multiple of 45 degrees. From (0, 0), the point (10, 6) lies at about 31 degrees,
  // rounds to 45 and projects to (8, 8).
  double angle = std::round(std::atan2(dy, dx) / step) * step;
  double ux = std::cos(angle), uy = std::sin(angle);
  // Cosine and sine of the rounded angle can miss zero by a tiny amount, which would leave
  // horizontal and vertical lines slightly slanted.
  if (std::abs(ux) < 1e-9) ux = 0;
  if (std::abs(uy) < 1e-9) uy = 0;
  double projection = dx * ux + dy * uy;
  return {from.x + projection * ux, from.y + projection * uy};
}

ArrowHead arrowHead(Point start, Point end, double lineWidth) {
  double length = std::hypot(end.x - start.x, end.y - start.y);
  if (!(length > 0)) return {end, end, end, end};
  double ux = (end.x - start.x) / length, uy = (end.y - start.y) / length;
  // The head is never longer than the arrow. For an arrow from (0, 0) to (100, 0) with width 4, h
  // is 18, the back corners are (82, -9) and (82, 9), and the last point is (89.2, 0).
  double h = std::min(length, 4.5 * lineWidth);
  Point base{end.x - h * ux, end.y - h * uy};
  return {end,
          {base.x + h / 2 * uy, base.y - h / 2 * ux},
          {base.x - h / 2 * uy, base.y + h / 2 * ux},
          {end.x - 0.6 * h * ux, end.y - 0.6 * h * uy}};
}

}  // namespace pictrove::AnnotationGeometry
