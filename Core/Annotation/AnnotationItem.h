#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "Core/Annotation/AnnotationHandle.h"
#include "Core/Annotation/AnnotationShape.h"
#include "Core/Annotation/AnnotationStyle.h"
#include "Core/Base/Geometry.h"
#include "Core/Annotation/TextMeasurer.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

// One mark of an annotation document. Geometry is in image pixels; `scale`
// (image pixels per point) turns the style's sizes into pixels.
struct AnnotationItem {
  Uuid id;
  AnnotationShape shape;
  AnnotationStyle style;

  bool isCounter() const { return std::holds_alternative<CounterShape>(shape); }

  // The bounding rect: the end points' box for an arrow, the stored rect for
  // rect-like marks, the laid-out block for text, the disc's square for a counter.
  Rect frame(double scale, const TextMeasurer& measurer) const;
  bool contains(Point p, double tolerance, double scale, const TextMeasurer& measurer) const;

  std::vector<std::pair<AnnotationHandle, Point>> handles() const;
  // The nearest handle within the tolerance; the earlier one on a tie.
  std::optional<AnnotationHandle> handle(Point p, double tolerance) const;

  AnnotationItem moved(double dx, double dy) const;
  AnnotationItem resized(AnnotationHandle handle, Point p, bool constrained) const;

  friend bool operator==(const AnnotationItem&, const AnnotationItem&) = default;
};

}  // namespace pictrove
