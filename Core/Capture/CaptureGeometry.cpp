/*
 * Does the coordinate arithmetic for choosing and showing a capture area. Display frames and
 * global points have y pointing up, local rects are measured down from a display's top-left
 * corner, and Quartz rects down from the top of the primary display; flip, global and local
 * convert between them. Selections are clamped and moved within bounds, pixelRect turns a rect
 * into image pixels, and the magnifier and label functions place their frames near the pointer or
 * selection.
 */
#include "Core/Capture/CaptureGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/Base/Rounding.h"

namespace pictrove {

namespace CaptureGeometry {

// Flipping twice gives the original back: with a primary height of 900, a rect at y 100 and 200
// high moves to 600, and from there to 100.
Rect flip(const Rect& rect, double primaryHeight) {
  return {rect.minX(), primaryHeight - rect.maxY(), rect.width(), rect.height()};
}

Point flip(Point point, double primaryHeight) { return {point.x, primaryHeight - point.y}; }

bool isUsable(const Rect& rect) { return rect.width() >= minimumSelection && rect.height() >= minimumSelection; }

Rect global(const Rect& localRect, const DisplayInfo& display) {
  const Rect& frame = display.frame;
  return {localRect.minX() + frame.minX(), frame.maxY() - localRect.maxY(), localRect.width(), localRect.height()};
}

Point local(Point globalPoint, const DisplayInfo& display) {
  return {globalPoint.x - display.frame.minX(), display.frame.maxY() - globalPoint.y};
}

Rect local(const Rect& quartzRect, const DisplayInfo& display, double primaryHeight) {
  Rect quartzFrame = flip(display.frame, primaryHeight);
  return quartzRect.standardized().offsetBy(-quartzFrame.minX(), -quartzFrame.minY());
}

namespace {

double axisDistance(double p, double low, double high) { return std::max({low - p, p - high, 0.0}); }

}  // namespace

std::optional<DisplayInfo> display(Point p, const std::vector<DisplayInfo>& displays) {
  if (displays.empty()) return std::nullopt;
  for (const auto& d : displays) {
    const Rect& f = d.frame;
    // The left and top edges count as inside, the right and bottom ones don't, so a point on the
    // border of two adjoining displays belongs to one of them. Top is maxY here.
    if (f.minX() <= p.x && p.x < f.maxX() && f.minY() < p.y && p.y <= f.maxY()) return d;
  }
  const DisplayInfo* best = nullptr;
  double bestDistance = 0;
  for (const auto& d : displays) {
    double dx = axisDistance(p.x, d.frame.minX(), d.frame.maxX());
    double dy = axisDistance(p.y, d.frame.minY(), d.frame.maxY());
    double distance = dx * dx + dy * dy;
    // On a tie the earlier display stays.
    if (best == nullptr || distance < bestDistance) {
      best = &d;
      bestDistance = distance;
    }
  }
  return *best;
}

Point clamp(Point p, const Rect& bounds) {
  return {std::clamp(p.x, bounds.minX(), bounds.maxX()), std::clamp(p.y, bounds.minY(), bounds.maxY())};
}

Rect selection(Point from, Point to, bool square, const Rect& bounds) {
  Point s = clamp(from, bounds);
  Point e = clamp(to, bounds);
  if (square) {
    double dx = e.x - s.x, dy = e.y - s.y;
    double roomX = dx < 0 ? s.x - bounds.minX() : bounds.maxX() - s.x;
    double roomY = dy < 0 ? s.y - bounds.minY() : bounds.maxY() - s.y;
    // The longer drag sets the side, limited by the room in the drag's direction. In bounds of 0
    // to 100, dragging from (80, 50) to (95, 10) gives min(40, 20, 50), so the square ends at
    // (100, 30).
    double side = std::min({std::max(std::abs(dx), std::abs(dy)), roomX, roomY});
    e = {dx < 0 ? s.x - side : s.x + side, dy < 0 ? s.y - side : s.y + side};
  }
  return {std::min(s.x, e.x), std::min(s.y, e.y), std::abs(e.x - s.x), std::abs(e.y - s.y)};
}

Rect moved(const Rect& rect, double dx, double dy, const Rect& within) {
  Rect r = rect.standardized().offsetBy(dx, dy);
  // The far edges are checked last, so a rect larger than the bounds lines up with them and sticks
  // out at the near edges.
  if (r.minX() < within.minX()) r.origin.x = within.minX();
  if (r.minY() < within.minY()) r.origin.y = within.minY();
  if (r.maxX() > within.maxX()) r.origin.x = within.maxX() - r.width();
  if (r.maxY() > within.maxY()) r.origin.y = within.maxY() - r.height();
  return r;
}

std::optional<Rect> pixelRect(const Rect& rect, double scale, Size pixelSize) {
  Rect r = rect.standardized();
  // Edges round outward to whole pixels, but the 0.001 absorbs floating-point noise: a right edge
  // of 300.0000001 stays 300 instead of becoming 301.
  double left = std::floor(r.minX() * scale + 0.001);
  double top = std::floor(r.minY() * scale + 0.001);
  double right = std::ceil(r.maxX() * scale - 0.001);
  double bottom = std::ceil(r.maxY() * scale - 0.001);
  Rect image{0, 0, pixelSize.width, pixelSize.height};
  Rect clipped = Rect{left, top, right - left, bottom - top}.intersection(image);
  if (clipped.isEmpty()) return std::nullopt;
  return clipped;
}

namespace {

std::string wholeNumber(double v) {
  if (!std::isfinite(v)) return "0";
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", Rounding::rounded(v));
  return text;
}

}  // namespace

std::string dimensionLabel(const Rect& rect, double scale) {
  return wholeNumber(rect.width() * scale) + " \u00D7 " + wholeNumber(rect.height() * scale);
}

Rect magnifierSource(Point around, double scale, Size pixelSize, int radius) {
  double r = std::max(radius, 0);
  double side = 2 * r + 1;
  auto axis = [&](double coordinate, double extent, double& origin, double& length) {
    double pixel = std::floor(coordinate * scale);
    // Near an edge the square shifts rather than shrinks: with radius 5 in an extent of 100, pixel
    // 98 gives min(93, 89), so 11 pixels from 89.
    origin = std::min(std::max(pixel - r, 0.0), std::max(extent - side, 0.0));
    length = std::min(extent, side);
  };
  Rect out;
  axis(around.x, pixelSize.width, out.origin.x, out.size.width);
  axis(around.y, pixelSize.height, out.origin.y, out.size.height);
  return out;
}

Rect magnifierFrame(Point pointer, Size size, double offset, const Rect& bounds) {
  auto axis = [&](double p, double length, double low, double high) {
    double origin = p + offset;
    // Past the far edge the frame switches to the other side of the pointer: at 950 with offset
    // 20, length 120 and limit 1000, it moves from 970 to 810.
    if (origin + length > high) origin = p - offset - length;
    return std::clamp(origin, low, std::max(high - length, low));
  };
  return {axis(pointer.x, size.width, bounds.minX(), bounds.maxX()),
          axis(pointer.y, size.height, bounds.minY(), bounds.maxY()), size.width, size.height};
}

Point labelOrigin(const Rect& rect, Size labelSize, double gap, const Rect& bounds) {
  double y = rect.maxY() + gap;
  // Without room under the rect the label goes up, to just above the rect's bottom edge.
  if (y + labelSize.height > bounds.maxY()) y = rect.maxY() - gap - labelSize.height;
  double x = std::max(rect.minX(), bounds.minX());
  x = std::min(x, std::max(bounds.maxX() - labelSize.width, bounds.minX()));
  return {x, std::max(y, bounds.minY())};
}

}  // namespace CaptureGeometry
}  // namespace pictrove
