#pragma once
#include <optional>

#include "Core/Base/Geometry.h"
#include "Core/Measure/RulerMeasurement.h"
#include "Core/Measure/RulerSpans.h"

namespace pictrove {

// The pixel ruler's state over one frozen display: the region under the
// pointer and the box the person drags.
struct PixelRulerSession {
  double scale = 1;
  Size pixelSize;
  std::optional<RulerMeasurement> hover;
  std::optional<Point> dragStart;  // points
  std::optional<Rect> box;         // pixels
  bool isDragging = false;

  PixelRulerSession(double scale, Size pixelSize) : scale(scale), pixelSize(pixelSize) {}

  void hovered(const RulerSpans& spans);
  void pressed(Point at);
  // Also called when the line-lock key changes, so the box reshapes at once.
  void dragged(Point to, bool lockToLine);
  void released();

  std::optional<RulerMeasurement> boxMeasurement() const;
  // The box when there is one, else the hovered region.
  std::optional<RulerMeasurement> lastMeasurement() const;

  friend bool operator==(const PixelRulerSession&, const PixelRulerSession&) = default;
};

}  // namespace pictrove
