/*
 * Follows a drag from press to release and turns hovered spans or the box into measurements.
 * pressed sets the dragStart that dragged needs; released clears it but keeps the box for
 * measuring.
 */
#include "Core/Measure/PixelRulerSession.h"

#include "Core/Measure/RulerGeometry.h"

namespace pictrove {

void PixelRulerSession::hovered(const RulerSpans& spans) { hover = RulerMeasurement(spans, scale); }

void PixelRulerSession::pressed(Point at) {
  dragStart = at;
  box.reset();
  isDragging = true;
}

void PixelRulerSession::dragged(Point to, bool lockToLine) {
  // Without a press, or after the release, a move or key change leaves the box alone.
  if (!dragStart) return;
  box = RulerGeometry::dragBox(*dragStart, to, lockToLine, scale, pixelSize);
}

void PixelRulerSession::released() {
  isDragging = false;
  dragStart.reset();
  // A click leaves no box; a one-pixel-thin line stays.
  if (box && box->width() < 1 && box->height() < 1) box.reset();
}

std::optional<RulerMeasurement> PixelRulerSession::boxMeasurement() const {
  if (!box) return std::nullopt;
  return RulerMeasurement(static_cast<int>(box->width()), static_cast<int>(box->height()), scale);
}

std::optional<RulerMeasurement> PixelRulerSession::lastMeasurement() const {
  if (box) return boxMeasurement();
  return hover;
}

}  // namespace pictrove
