#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "Core/Annotation/AnnotationHandle.h"
#include "Core/Annotation/ArrowHead.h"
#include "Core/Base/Geometry.h"

namespace pictrove::AnnotationGeometry {

// The standardized rect a drag spans; with square, both sides take the larger
// magnitude, each keeping its own sign.
Rect rect(Point from, Point to, bool square);

double distance(Point p, Point a, Point b);  // from p to the segment a–b

// The rect with one handle dragged to p; start and end leave it unchanged.
Rect resize(const Rect& rect, AnnotationHandle handle, Point p, bool square);

Point point(AnnotationHandle handle, const Rect& rect);

using HandlePoints = std::vector<std::pair<AnnotationHandle, Point>>;

// The eight rect handles at their points, in order.
HandlePoints rectHandlePoints(const Rect& rect);

// Of the handles within the tolerance of p, the nearest; the earlier on a tie.
std::optional<AnnotationHandle> nearestHandle(const HandlePoints& handles, Point p, double tolerance);

// `to` projected onto the nearest 45-degree direction from `from`.
Point constrainedAngle(Point from, Point to);

ArrowHead arrowHead(Point start, Point end, double lineWidth);

// In points; callers multiply it by the document's scale.
inline double counterRadius(double lineWidth) { return 2 * lineWidth + 10; }

}  // namespace pictrove::AnnotationGeometry
