#pragma once
#include "Core/Base/Geometry.h"
#include "Core/Capture/DisplayInfo.h"

namespace pictrove {

// What to record: a whole display, or a rectangle of one in its own points
// (origin top left) as the area picker gave it.
struct RecordingTarget {
  enum class Kind { display, area };
  Kind kind = Kind::display;
  DisplayInfo display;
  Rect rect;  // area only

  static RecordingTarget wholeDisplay(const DisplayInfo& display) { return {Kind::display, display, {}}; }
  static RecordingTarget area(const DisplayInfo& display, const Rect& rect) { return {Kind::area, display, rect}; }

  // The target's rectangle in the display's own points: the area, or the
  // display's whole bounds.
  Rect localRect() const { return kind == Kind::area ? rect : display.localBounds(); }

  friend bool operator==(const RecordingTarget&, const RecordingTarget&) = default;
};

}  // namespace pictrove
