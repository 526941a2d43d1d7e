/*
 * Keeps an ordered list of annotation items and edits it by id. Each edit that changes the list
 * ends by renumbering the counters, so their numbers follow list order. Lookups return copies, so
 * a changed item takes effect only through update.
 */
#include "Core/Annotation/AnnotationDocument.h"

#include <algorithm>
#include <cmath>

namespace pictrove {

// A scale that is zero, negative or NaN becomes 1; the crop is stored as given.
AnnotationDocument::AnnotationDocument(Size pixelSize, double scale, std::vector<AnnotationItem> items,
                                       std::optional<Rect> crop)
    : pixelSize(pixelSize), scale(scale > 0 ? scale : 1), items(std::move(items)), crop(crop) {
  renumberCounters();
}

std::optional<AnnotationItem> AnnotationDocument::operator[](const Uuid& id) const {
  for (const auto& item : items)
    if (item.id == id) return item;
  return std::nullopt;
}

void AnnotationDocument::renumberCounters() {
  // Removing counter 2 of 1, 2, 3 leaves 1, 2.
  std::int64_t next = 1;
  for (auto& item : items)
    if (auto* counter = std::get_if<CounterShape>(&item.shape)) counter->number = next++;
}

void AnnotationDocument::add(AnnotationItem item) {
  items.push_back(std::move(item));
  renumberCounters();
}

void AnnotationDocument::remove(const Uuid& id) {
  std::erase_if(items, [&](const AnnotationItem& item) { return item.id == id; });
  renumberCounters();
}

void AnnotationDocument::update(const AnnotationItem& item) {
  auto found = std::find_if(items.begin(), items.end(), [&](const AnnotationItem& i) { return i.id == item.id; });
  if (found == items.end()) return;
  *found = item;
  renumberCounters();
}

std::optional<AnnotationItem> AnnotationDocument::item(Point p, double tolerance, const TextMeasurer& measurer) const {
  // Searched from the back, so where items overlap the later one is found.
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->contains(p, tolerance, scale, measurer)) return *it;
  return std::nullopt;
}

std::optional<Rect> AnnotationDocument::normalizedCrop(const Rect& rect) const {
  Rect s = rect.standardized();
  // Edges are rounded, not the size: x from 10.4 to 15.6 gives 10 to 16, 6 wide.
  double x0 = std::round(s.minX()), y0 = std::round(s.minY());
  double x1 = std::round(s.maxX()), y1 = std::round(s.maxY());
  Rect clipped = Rect(x0, y0, x1 - x0, y1 - y0).intersection(bounds());
  // The negated tests also reject NaN, and a crop equal to the full bounds counts as none.
  if (!(clipped.width() >= 1) || !(clipped.height() >= 1) || clipped == bounds()) return std::nullopt;
  return clipped;
}

}  // namespace pictrove
