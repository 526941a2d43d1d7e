/*
 * Keeps the picked pixel as mouse position plus arrow-key offset.
 */
#include "Core/Measure/ColorPickerSession.h"

#include <algorithm>

namespace pictrove {

namespace {

PixelPoint limited(PixelPoint p, int width, int height) {
  return {std::clamp(p.x, 0, std::max(width - 1, 0)), std::clamp(p.y, 0, std::max(height - 1, 0))};
}

}  // namespace

PixelPoint ColorPickerSession::target() const {
  return limited(pointer.offset(nudge.x, nudge.y), pixelWidth, pixelHeight);
}

void ColorPickerSession::moved(PixelPoint to) {
  pointer = to;
  nudge = {};
}

void ColorPickerSession::nudgeBy(int dx, int dy) {
  // Clamping comes before storing: at width 10, pointer x 9 and dx 5 store a nudge of 0, so one
  // step left moves at once.
  PixelPoint t = limited(target().offset(dx, dy), pixelWidth, pixelHeight);
  nudge = {t.x - pointer.x, t.y - pointer.y};
}

}  // namespace pictrove
