/*
 * Answers geometric questions about one mark by visiting its shape: the area it covers, whether a
 * point hits it, which grips it offers and what it becomes when moved or resized. Line widths and
 * font sizes are multiplied by scale before they meet positions, while tolerances are used as
 * given. moved and resized return changed copies, so a caller can keep the original as the fixed
 * start of a drag. The handle found by handle is the one to pass to resized.
 */
#include "Core/Annotation/AnnotationItem.h"

#include <cmath>

#include "Core/Annotation/AnnotationGeometry.h"
#include "Core/Annotation/AnnotationTextLayout.h"
#include "Core/Base/Overloaded.h"

namespace pictrove {

namespace {

// Grows (negative d) or shrinks a rect on every side after standardizing it;
// nothing when a side would become negative.
std::optional<Rect> inset(const Rect& r, double d) {
  Rect s = r.standardized();
  Rect out(s.origin.x + d, s.origin.y + d, s.size.width - 2 * d, s.size.height - 2 * d);
  // Written as a negated comparison so that NaN sides are refused too. A rect 15 wide inset by 10
  // would be -5 wide and gives none; a side of exactly 0 is allowed.
  if (!(out.size.width >= 0) || !(out.size.height >= 0)) return std::nullopt;
  return out;
}

bool insideGrown(const Rect& r, double by, Point p) {
  auto grown = inset(r, -by);
  return grown && grown->contains(p);
}

Rect offset(const Rect& r, double dx, double dy) { return r.offsetBy(dx, dy); }
Point offset(Point p, double dx, double dy) { return {p.x + dx, p.y + dy}; }

}  // namespace

// An arrow's frame spans just its two end points, without line width or head. A counter with line
// width 4 has a radius of 18 points, so at scale 2 its frame is 72 by 72 around the center.
Rect AnnotationItem::frame(double scale, const TextMeasurer& measurer) const {
  return std::visit(
      Overloaded{
          [](const ArrowShape& a) { return Rect(a.start.x, a.start.y, a.end.x - a.start.x, a.end.y - a.start.y).standardized(); },
          [](const RectangleShape& r) { return r.rect; },
          [&](const TextShape& t) {
            return Rect(t.origin, AnnotationTextLayout(t.string, t.fontSize * scale, measurer).size);
          },
          [](const HighlightShape& h) { return h.rect; },
          [](const RedactionShape& r) { return r.rect; },
          [&](const CounterShape& c) {
            double radius = scale * AnnotationGeometry::counterRadius(style.lineWidth);
            return Rect(c.center.x - radius, c.center.y - radius, 2 * radius, 2 * radius);
          },
      },
      shape);
}

bool AnnotationItem::contains(Point p, double tolerance, double scale, const TextMeasurer& measurer) const {
  // Half the stroke lies on each side of the line, so with scale 2, width 4 and tolerance 6 a
  // point hits up to 10 pixels away.
  double reach = scale * style.lineWidth * 0.5 + tolerance;
  return std::visit(
      Overloaded{
          [&](const ArrowShape& a) { return AnnotationGeometry::distance(p, a.start, a.end) <= reach; },
          [&](const RectangleShape& r) {
            if (!insideGrown(r.rect, reach, p)) return false;
            if (r.filled) return true;
            // A hollow rectangle is hit only near its outline.
            auto shrunk = inset(r.rect, reach);
            // With a reach of 10, a 100 by 50 rectangle has an inner 80 by 30 area that does not
            // count as a hit. When no such area is left, the whole rectangle is hit.
            return !shrunk || shrunk->isEmpty() || !shrunk->contains(p);
          },
          [&](const TextShape&) { return insideGrown(frame(scale, measurer), tolerance, p); },
          [&](const HighlightShape& h) { return insideGrown(h.rect, tolerance, p); },
          [&](const RedactionShape& r) { return insideGrown(r.rect, tolerance, p); },
          [&](const CounterShape& c) {
            return std::hypot(p.x - c.center.x, p.y - c.center.y) <=
                   tolerance + scale * AnnotationGeometry::counterRadius(style.lineWidth);
          },
      },
      shape);
}

// Text and counters return an empty list, so a press on them can never start a resize. For an
// arrow, start comes before end, which decides a tie when both are equally near.
std::vector<std::pair<AnnotationHandle, Point>> AnnotationItem::handles() const {
  std::vector<std::pair<AnnotationHandle, Point>> out;
  auto around = [&](const Rect& r) { out = AnnotationGeometry::rectHandlePoints(r); };
  std::visit(Overloaded{
                 [&](const ArrowShape& a) {
                   out.emplace_back(AnnotationHandle::start, a.start);
                   out.emplace_back(AnnotationHandle::end, a.end);
                 },
                 [&](const RectangleShape& r) { around(r.rect); },
                 [&](const HighlightShape& h) { around(h.rect); },
                 [&](const RedactionShape& r) { around(r.rect); },
                 [](const TextShape&) {},
                 [](const CounterShape&) {},
             },
             shape);
  return out;
}

std::optional<AnnotationHandle> AnnotationItem::handle(Point p, double tolerance) const {
  return AnnotationGeometry::nearestHandle(handles(), p, tolerance);
}

// Both ends of an arrow shift by the same amount, so its length and direction are kept.
AnnotationItem AnnotationItem::moved(double dx, double dy) const {
  AnnotationItem copy = *this;
  std::visit(Overloaded{
                 [&](ArrowShape& a) {
                   a.start = offset(a.start, dx, dy);
                   a.end = offset(a.end, dx, dy);
                 },
                 [&](RectangleShape& r) { r.rect = offset(r.rect, dx, dy); },
                 [&](TextShape& t) { t.origin = offset(t.origin, dx, dy); },
                 [&](HighlightShape& h) { h.rect = offset(h.rect, dx, dy); },
                 [&](RedactionShape& r) { r.rect = offset(r.rect, dx, dy); },
                 [&](CounterShape& c) { c.center = offset(c.center, dx, dy); },
             },
             copy.shape);
  return copy;
}

// For an arrow, the end that is not dragged serves as the origin of the 45-degree snapping, and
// handles other than start and end leave it unchanged. Text and counters come back as plain
// copies.
AnnotationItem AnnotationItem::resized(AnnotationHandle handle, Point p, bool constrained) const {
  AnnotationItem copy = *this;
  auto resize = [&](Rect& r) { r = AnnotationGeometry::resize(r, handle, p, constrained); };
  std::visit(Overloaded{
                 [&](ArrowShape& a) {
                   if (handle == AnnotationHandle::start)
                     a.start = constrained ? AnnotationGeometry::constrainedAngle(a.end, p) : p;
                   else if (handle == AnnotationHandle::end)
                     a.end = constrained ? AnnotationGeometry::constrainedAngle(a.start, p) : p;
                 },
                 [&](RectangleShape& r) { resize(r.rect); },
                 [&](HighlightShape& h) { resize(h.rect); },
                 [&](RedactionShape& r) { resize(r.rect); },
                 [](TextShape&) {},
                 [](CounterShape&) {},
             },
             copy.shape);
  return copy;
}

}  // namespace pictrove
