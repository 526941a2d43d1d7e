#pragma once
#include "Core/Capture/DisplayInfo.h"

namespace pictrove {

// An area to capture: a display and a rectangle in its display-local points.
struct DisplayArea {
  DisplayInfo display;
  Rect rect;
  friend bool operator==(const DisplayArea&, const DisplayArea&) = default;
};

}  // namespace pictrove
