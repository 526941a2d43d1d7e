/*
 * Turns Qt's list of outputs into displays, and areas of the layout into pixels of a picture.
 * displays() derives each id from the output's name, and part() finds the output again by
 * computing the same id, so both need the same naming. part() scales by the whole layout's size,
 * pixelsIn() by a single output's.
 */
#include "Platform/Wayland/OutputLayout.h"

#include <cmath>

namespace pictrove::OutputLayout {

namespace {

// FNV-1a of the connector's name: the same display keeps its id between runs,
// as remembered areas expect; never 0.
std::uint32_t idFor(const std::string& name) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return hash == 0 ? 1 : hash;
}

// Flips y, so that a frame is measured from the primary's bottom edge to its own. With a primary
// of 1920x1080 at (0, 0), a 1280x720 output at (1920, 0) gets x 1920 and y 1080 - 720 = 360.
Rect globalFrame(const QRect& g, const QRect& primary) {
  return {double(g.x() - primary.x()), double(primary.y() + primary.height() - (g.y() + g.height())),
          double(g.width()), double(g.height())};
}

QRect bounds(const std::vector<Output>& outputs) {
  QRect all;
  for (const Output& o : outputs) all = all.united(o.geometry);
  return all;
}

}  // namespace

QRect primaryRect(const std::vector<Output>& outputs, std::size_t primary) {
  if (outputs.empty()) return {};
  // An index past the end falls back to the first output.
  return outputs[primary < outputs.size() ? primary : 0].geometry;
}

std::vector<DisplayInfo> displays(const std::vector<Output>& outputs, std::size_t primary) {
  std::vector<DisplayInfo> out;
  QRect main = primaryRect(outputs, primary);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    DisplayInfo d{idFor(outputs[i].name), globalFrame(outputs[i].geometry, main), outputs[i].scale > 0 ? outputs[i].scale : 1};
    if (i == primary) out.insert(out.begin(), d);
    else out.push_back(d);
  }
  return out;
}

std::optional<Part> part(const std::vector<Output>& outputs, const DisplayInfo& display, QSize still) {
  const Output* found = nullptr;
  for (const Output& o : outputs)
    if (idFor(o.name) == display.id) found = &o;
  if (found == nullptr || still.isEmpty()) return std::nullopt;
  QRect all = bounds(outputs);
  // The desktop draws the whole layout at one scale: the still's size over
  // the layout's says which.
  double sx = double(still.width()) / all.width(), sy = double(still.height()) / all.height();
  // Outputs left of or above the primary have negative coordinates, while the still's pixels count
  // from the layout's top-left corner.
  QRect g = found->geometry.translated(-all.topLeft());
  QRect pixels(int(std::lround(g.x() * sx)), int(std::lround(g.y() * sy)), int(std::lround(g.width() * sx)),
               int(std::lround(g.height() * sy)));
  pixels = pixels.intersected(QRect(QPoint(0, 0), still));
  if (pixels.isEmpty()) return std::nullopt;
  return Part{pixels, sx};
}

std::optional<std::size_t> holding(const std::vector<Output>& outputs, const QRect& area) {
  // An area across two outputs belongs to the one under its middle; a middle in a gap between
  // outputs finds none.
  const QPoint middle = area.center();
  for (std::size_t i = 0; i < outputs.size(); ++i)
    if (outputs[i].geometry.contains(middle)) return i;
  return std::nullopt;
}

QRect pixelsIn(const Output& output, const QRect& area, QSize picture) {
  const QRect g = output.geometry;
  if (g.isEmpty() || picture.isEmpty()) return {};
  // The stream's own size says its scale, which may differ from Qt's
  // rounded device pixel ratio.
  const double sx = double(picture.width()) / g.width(), sy = double(picture.height()) / g.height();
  const QRect local = area.translated(-g.topLeft());
  const int left = int(std::lround(local.x() * sx)), top = int(std::lround(local.y() * sy));
  // The edges are rounded, not the size, so areas that touch share an edge in pixels too. At scale
  // 1.5, x 1 and width 1 give left 2 and right 3, one pixel wide; rounding the width alone would
  // give two.
  const int right = int(std::lround((local.x() + local.width()) * sx));
  const int bottom = int(std::lround((local.y() + local.height()) * sy));
  return QRect(left, top, right - left, bottom - top).intersected(QRect(QPoint(0, 0), picture));
}

}  // namespace pictrove::OutputLayout
