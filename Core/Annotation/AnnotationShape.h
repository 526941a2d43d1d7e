#pragma once
#include <cstdint>
#include <string>
#include <variant>

#include "Core/Base/Geometry.h"
#include "Core/Annotation/RedactionStyle.h"

namespace pictrove {

// What a mark draws and where, in image pixels. Rects are stored as given and
// compare equal when they cover the same area, whichever corner they start at.

struct ArrowShape {
  Point start;
  Point end;  // where the head is
  friend bool operator==(const ArrowShape&, const ArrowShape&) = default;
};

struct RectangleShape {
  Rect rect;
  bool filled = false;
  friend bool operator==(const RectangleShape& a, const RectangleShape& b) {
    return a.rect.standardized() == b.rect.standardized() && a.filled == b.filled;
  }
};

// The laid-out block's top-left corner is at origin; fontSize is in points.
struct TextShape {
  Point origin;
  std::string string;
  double fontSize = 0;
  friend bool operator==(const TextShape&, const TextShape&) = default;
};

struct HighlightShape {
  Rect rect;
  friend bool operator==(const HighlightShape& a, const HighlightShape& b) {
    return a.rect.standardized() == b.rect.standardized();
  }
};

struct RedactionShape {
  Rect rect;
  RedactionStyle style = RedactionStyle::pixelate;
  friend bool operator==(const RedactionShape& a, const RedactionShape& b) {
    return a.rect.standardized() == b.rect.standardized() && a.style == b.style;
  }
};

struct CounterShape {
  Point center;
  std::int64_t number = 0;
  friend bool operator==(const CounterShape&, const CounterShape&) = default;
};

using AnnotationShape =
    std::variant<ArrowShape, RectangleShape, TextShape, HighlightShape, RedactionShape, CounterShape>;

}  // namespace pictrove
