/*
 * Value types for plane geometry with their JSON forms. A rectangle may carry a negative width or
 * height: the edge accessors sort its two ends, and containment, overlap, union and inset are
 * built on them, so these work whichever corner the origin is. Equality, `offsetBy` and the JSON
 * form use the stored fields as they are.
 */
#pragma once
// Points, sizes and rectangles in floating-point units (points or pixels, as
// the caller's coordinate space says). A rectangle's origin is its corner with
// the smallest x and y, whichever way y grows.
#include <algorithm>
#include <cmath>

#include "Core/Base/Json.h"

namespace pictrove {

struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  Json toJson() const { return Json{{"x", x}, {"y", y}}; }
  static std::optional<Point> fromJson(const Json& v);
};

struct Size {
  double width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
  Json toJson() const { return Json{{"width", width}, {"height", height}}; }
  static std::optional<Size> fromJson(const Json& v);
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}

  // An origin x of 20 with a width of -10 spans 10 to 20, so `minX` is 10 and `maxX` 20.
  double minX() const { return std::min(origin.x, origin.x + size.width); }
  double maxX() const { return std::max(origin.x, origin.x + size.width); }
  double minY() const { return std::min(origin.y, origin.y + size.height); }
  double maxY() const { return std::max(origin.y, origin.y + size.height); }
  double midX() const { return (minX() + maxX()) / 2; }
  double midY() const { return (minY() + maxY()) / 2; }
  double width() const { return std::abs(size.width); }
  double height() const { return std::abs(size.height); }
  Point center() const { return {midX(), midY()}; }

  // Positive width and height.
  Rect standardized() const { return {minX(), minY(), width(), height()}; }
  // Tests for exactly zero, since a negative size still covers an area.
  bool isEmpty() const { return size.width == 0 || size.height == 0; }

  // Half-open on the maximum edges, as hit-testing wants.
  bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
  // Unlike the point test, this includes the maximum edges, so a rectangle contains itself.
  bool contains(const Rect& r) const {
    return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
  }
  // Rectangles that merely share an edge do not intersect, as their `intersection` is empty.
  bool intersects(const Rect& r) const { return !intersection(r).isEmpty(); }
  // The overlap, or an empty rectangle at the origin when there is none.
  Rect intersection(const Rect& r) const {
    double x0 = std::max(minX(), r.minX()), x1 = std::min(maxX(), r.maxX());
    double y0 = std::max(minY(), r.minY()), y1 = std::min(maxY(), r.maxY());
    // Spans 0 to 10 and 10 to 20 give x0 = x1 = 10, which counts as no overlap. Leaving here also
    // keeps a negative size out of the result.
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
  }
  Rect united(const Rect& r) const {
    // An empty rectangle adds nothing, so its origin can't stretch the union: a default one at 0,0
    // united with another gives just the other.
    if (isEmpty()) return r.standardized();
    if (r.isEmpty()) return standardized();
    double x0 = std::min(minX(), r.minX()), x1 = std::max(maxX(), r.maxX());
    double y0 = std::min(minY(), r.minY()), y1 = std::max(maxY(), r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
  }
  Rect insetBy(double dx, double dy) const {
    // Standardized first, so positive amounts move the edges inward even when the stored size is
    // negative. A width of 100 inset by 10 becomes 80; negative amounts grow the rectangle.
    Rect s = standardized();
    return {s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy};
  }
  Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
  double area() const { return width() * height(); }

  // Compares stored fields, so two rectangles over the same area differ when one has a negative
  // size. Standardize both to compare areas.
  friend bool operator==(const Rect&, const Rect&) = default;

  // Flat, with the size's members beside x and y rather than nested; `fromJson` reads the same
  // four keys.
  Json toJson() const { return Json{{"x", origin.x}, {"y", origin.y}, {"width", size.width}, {"height", size.height}}; }
  static std::optional<Rect> fromJson(const Json& v);
};

inline std::optional<Point> Point::fromJson(const Json& v) {
  Point p;
  if (!json::field(v, "x", p.x) || !json::field(v, "y", p.y)) return std::nullopt;
  return p;
}
inline std::optional<Size> Size::fromJson(const Json& v) {
  Size s;
  if (!json::field(v, "width", s.width) || !json::field(v, "height", s.height)) return std::nullopt;
  return s;
}
inline std::optional<Rect> Rect::fromJson(const Json& v) {
  Rect r;
  // One member that fails to read discards the whole rectangle, so no half-filled one gets out.
  if (!json::field(v, "x", r.origin.x) || !json::field(v, "y", r.origin.y) || !json::field(v, "width", r.size.width) ||
      !json::field(v, "height", r.size.height))
    return std::nullopt;
  return r;
}

}  // namespace pictrove
