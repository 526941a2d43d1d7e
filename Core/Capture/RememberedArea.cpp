/*
 * Turns a remembered capture area back into a rectangle on a display that is connected now, and
 * codes it as JSON for the defaults store. resolve() picks the display, adapts the area to it and
 * only then fits it into the bounds, since the fit needs the final coordinates. A stored record
 * that can't be read in full counts as no remembered area.
 */
#include "Core/Capture/RememberedArea.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/Capture/CaptureGeometry.h"
#include "Core/Base/Rounding.h"

namespace pictrove {

namespace {

// Geometry is coded as number pairs: a size [w, h], a rectangle [[x, y], [w, h]].
bool readPair(const Json& v, double& first, double& second) {
  // Elements past the second are ignored. On false `first` may already have been written, so the
  // caller must drop the result, as fromJson does.
  if (!v.is_array() || v.size() < 2) return false;
  return json::read(v[0], first) && json::read(v[1], second);
}

// One axis of the fit into the display's bounds. Whole points, never past
// either edge, even when the bounds side is not a whole number.
void fitAxis(double& origin, double& length, double boundsSide) {
  // With a side of 900.6, a length of 1000 is cut to 900.6, rounds to 901 and is floored to 900.
  // An origin of 50 is then limited to 0.6, rounds to 1, would end at 901, and is floored to 0.
  double size = Rounding::rounded(std::min(length, boundsSide));
  if (size > boundsSide) size = std::floor(boundsSide);
  double start = Rounding::rounded(std::min(std::max(origin, 0.0), boundsSide - size));
  if (start + size > boundsSide) start = std::floor(boundsSide - size);
  origin = start;
  length = size;
}

}  // namespace

std::optional<DisplayArea> RememberedArea::resolve(const std::vector<DisplayInfo>& displays,
                                                   const std::optional<DisplayInfo>& fallback) const {
  const double rememberedWidth = displaySize.width, rememberedHeight = displaySize.height;
  // Both sides are divisors below. The negated test also turns away NaN, which `<= 0` would let
  // through.
  if (!(rememberedWidth > 0 && rememberedHeight > 0)) return std::nullopt;
  Rect area = rect.standardized();

  const DisplayInfo* chosen = nullptr;
  for (const auto& d : displays)
    if (d.id == displayID) {
      chosen = &d;
      break;
    }
  if (chosen != nullptr) {
    double width = chosen->frame.width(), height = chosen->frame.height();
    if (width != rememberedWidth || height != rememberedHeight) {
      // The display changed resolution: the area scales with it.
      double sx = width / rememberedWidth, sy = height / rememberedHeight;
      // Going from 2000 × 1000 to 1000 × 500, an area of 400 × 300 at (200, 100) becomes 200 × 150
      // at (100, 50).
      area = {area.minX() * sx, area.minY() * sy, area.width() * sx, area.height() * sy};
    }
  } else {
    if (displays.empty()) return std::nullopt;
    // The first display serves when there is no fallback or it isn't in the list. The fallback is
    // matched by id, so the frame used is the one from `displays`.
    chosen = &displays.front();
    if (fallback)
      for (const auto& d : displays)
        if (d.id == fallback->id) {
          chosen = &d;
          break;
        }
    // Another display: the position carries over proportionally, the size stays in points.
    double width = chosen->frame.width(), height = chosen->frame.height();
    // From a width of 2000 to one of 1000, x goes from 500 to 250; a width of 400 stays 400, and
    // one of 1200 is cut to 1000.
    area = {area.minX() / rememberedWidth * width, area.minY() / rememberedHeight * height,
            std::min(area.width(), width), std::min(area.height(), height)};
  }

  Rect bounds = chosen->localBounds();
  fitAxis(area.origin.x, area.size.width, bounds.width());
  fitAxis(area.origin.y, area.size.height, bounds.height());
  // Checked last because scaling and fitting can both shrink the area.
  if (area.width() < CaptureGeometry::minimumSelection || area.height() < CaptureGeometry::minimumSelection)
    return std::nullopt;
  return DisplayArea{*chosen, area};
}

Json RememberedArea::toJson() const {
  Json out = Json::object();
  out["displayID"] = displayID;
  out["displaySize"] = Json::array({displaySize.width, displaySize.height});
  // The origin pair comes first, then the size pair, the order fromJson reads them in.
  out["rect"] = Json::array({Json::array({rect.origin.x, rect.origin.y}), Json::array({rect.size.width, rect.size.height})});
  return out;
}

std::optional<RememberedArea> RememberedArea::fromJson(const Json& v) {
  std::int64_t id = 0;
  RememberedArea out;
  const Json* rectValue = json::member(v, "rect");
  const Json* sizeValue = json::member(v, "displaySize");
  // The id is read as 64 bits and checked before the cast, which would otherwise wrap: 4294967296
  // would turn into display 0.
  if (!json::field(v, "displayID", id) || id < 0 || id > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  if (sizeValue == nullptr || !readPair(*sizeValue, out.displaySize.width, out.displaySize.height)) return std::nullopt;
  if (rectValue == nullptr || !rectValue->is_array() || rectValue->size() < 2 ||
      !readPair((*rectValue)[0], out.rect.origin.x, out.rect.origin.y) ||
      !readPair((*rectValue)[1], out.rect.size.width, out.rect.size.height))
    return std::nullopt;
  out.displayID = static_cast<std::uint32_t>(id);
  return out;
}

std::optional<RememberedArea> RememberedArea::load(const DefaultsStore& store) {
  auto stored = store.record(defaultsKey);
  if (!stored) return std::nullopt;
  return fromJson(*stored);
}

void RememberedArea::save(DefaultsStore& store) const { store.setRecord(defaultsKey, toJson()); }

}  // namespace pictrove
