#pragma once
#include <optional>
#include <vector>

#include "Core/Annotation/AnnotationItem.h"
#include "Core/Base/Geometry.h"
#include "Core/Annotation/TextMeasurer.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

// One annotated image in memory: marks in drawing order (last on top) and an
// optional crop, all in pixels of the uncropped image. Never stored; what is
// saved is the rendered image.
//
// Counters are numbered 1, 2, 3 ... in item order after every change made
// here; code that assigns `items` directly calls renumberCounters() itself.
struct AnnotationDocument {
  Size pixelSize;
  double scale = 1;  // image pixels per point, always above 0
  std::vector<AnnotationItem> items;
  std::optional<Rect> crop;  // whole pixels, inside, never the whole image

  AnnotationDocument(Size pixelSize, double scale, std::vector<AnnotationItem> items, std::optional<Rect> crop);

  Rect bounds() const { return {0, 0, pixelSize.width, pixelSize.height}; }
  Rect outputRect() const { return crop ? *crop : bounds(); }

  std::optional<AnnotationItem> operator[](const Uuid& id) const;

  void renumberCounters();
  void add(AnnotationItem item);
  void remove(const Uuid& id);
  // Replaces the first mark with the same id in place; an unknown id does nothing.
  void update(const AnnotationItem& item);

  // The topmost mark under the point.
  std::optional<AnnotationItem> item(Point p, double tolerance, const TextMeasurer& measurer) const;

  // The crop stored for a drawn rect: whole pixels, clipped to the image; none
  // when less than a pixel remains or the whole image would be kept.
  std::optional<Rect> normalizedCrop(const Rect& rect) const;

  friend bool operator==(const AnnotationDocument&, const AnnotationDocument&) = default;
};

}  // namespace pictrove
