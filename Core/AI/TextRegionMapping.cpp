#include "Core/AI/TextRegionMapping.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Core/Base/Unicode.h"

namespace pictrove::TextRegionMapping {

Rect pixelRect(const Rect& normalized, Size imageSize) {
  return {normalized.minX() * imageSize.width, (1 - normalized.maxY()) * imageSize.height,
          normalized.width() * imageSize.width, normalized.height() * imageSize.height};
}

Rect slice(const Rect& box, std::string_view text, CharacterRange range) {
  std::size_t n = Unicode::graphemeCount(text);
  if (n == 0) return box;
  double c = box.width() / static_cast<double>(n);
  double a = static_cast<double>(range.lowerBound), b = static_cast<double>(range.upperBound);
  return {box.minX() + a * c, box.minY(), (b - a) * c, box.height()};
}

CharacterRange wholeWord(std::string_view text, CharacterRange range) {
  const std::vector<std::string_view> chars = Unicode::graphemes(text);
  auto at = [&](std::size_t i) { return chars[i].size() == 1 ? chars[i][0] : '\0'; };
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  auto labelEnd = [](char c) {
    return c == '=' || c == ':' || c == '"' || c == '\'' || c == '`' || c == '(' || c == '[' || c == '{' || c == '<';
  };
  std::size_t from = std::min(range.lowerBound, chars.size()), to = std::min(range.upperBound, chars.size());
  // A URL's user and password, between its "//" and its "@", which the
  // reader read as they stand: the host and the path stay readable.
  if (from >= 2 && at(from - 1) == '/' && at(from - 2) == '/' && to < chars.size() && at(to) == '@') return {from, to};
  while (from > 0 && !space(at(from - 1)) && !labelEnd(at(from - 1))) --from;
  while (to < chars.size() && !space(at(to))) ++to;
  return {from, to};
}

Rect acrossLine(const Rect& part, const Rect& line) {
  const Rect p = part.standardized(), l = line.standardized();
  return {p.minX(), l.minY(), p.width(), l.height()};
}

Rect onCopy(const Rect& rect, const Rect& source, Size copySize) {
  const Rect r = rect.standardized(), s = source.standardized();
  if (s.width() <= 0 || s.height() <= 0) return {0, 0, 0, 0};
  const double sx = copySize.width / s.width(), sy = copySize.height / s.height();
  return {(r.minX() - s.minX()) * sx, (r.minY() - s.minY()) * sy, r.width() * sx, r.height() * sy};
}

namespace {

// Above and below, a region reaches past what it hides by an eighth of its
// height at most (a pixel at least): a line's box holds its ink from top to
// bottom, and more would hide part of the lines above and below, which in
// small type is enough to make them unreadable.
std::optional<Rect> prepared(const Rect& rect, const Rect& bounds, double padding) {
  const Rect r = rect.standardized();
  const double vertical = std::min(padding, std::max(1.0, r.height() / 8));
  Rect grown = r.insetBy(-padding, -vertical).intersection(bounds);
  if (grown.isEmpty()) return std::nullopt;
  double x0 = std::floor(grown.minX()), y0 = std::floor(grown.minY());
  double x1 = std::ceil(grown.maxX()), y1 = std::ceil(grown.maxY());
  Rect whole = Rect(x0, y0, x1 - x0, y1 - y0).intersection(bounds);
  if (whole.isEmpty() || whole.width() < 1 || whole.height() < 1) return std::nullopt;
  return whole;
}

// Rectangles become one only on one row: they intersect and share half the
// lower one's height. Regions of two lines that touch stay two, so their
// union never takes in the harmless text beside the shorter one, and a
// chain of such lines never grows into one block over all of them.
bool joins(const Rect& a, const Rect& b) {
  if (!a.intersects(b)) return false;
  const double overlap = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
  return overlap * 2 >= std::min(a.height(), b.height());
}

}  // namespace

std::vector<Rect> merged(const std::vector<Rect>& rects, Size imageSize, double padding) {
  Rect bounds(0, 0, imageSize.width, imageSize.height);
  std::vector<Rect> pending;
  for (const auto& r : rects)
    if (auto p = prepared(r, bounds, padding)) pending.push_back(*p);

  std::vector<Rect> result;
  while (!pending.empty()) {
    Rect group = pending.back();
    pending.pop_back();
    while (true) {
      bool absorbed = false;
      for (auto it = pending.begin(); it != pending.end();) {
        if (joins(*it, group)) {
          group = group.united(*it);
          it = pending.erase(it);
          absorbed = true;
        } else {
          ++it;
        }
      }
      auto done = std::find_if(result.begin(), result.end(), [&](const Rect& r) { return joins(r, group); });
      if (done != result.end()) {
        group = group.united(*done);
        result.erase(done);
        continue;
      }
      if (!absorbed) break;
    }
    result.push_back(group);
  }
  std::stable_sort(result.begin(), result.end(), [](const Rect& a, const Rect& b) {
    if (a.minY() != b.minY()) return a.minY() < b.minY();
    return a.minX() < b.minX();
  });
  return result;
}

double padding(double scale) { return 4 * std::max(scale, 1.0); }

std::vector<AnnotationItem> redactionItems(const std::vector<Rect>& rects, Size imageSize, double scale,
                                           RedactionStyle style) {
  std::vector<AnnotationItem> items;
  for (const auto& rect : merged(rects, imageSize, padding(scale)))
    items.push_back({Uuid::random(), RedactionShape{rect, style}, AnnotationStyle{AnnotationColor::red, 4}});
  return items;
}

}  // namespace pictrove::TextRegionMapping
