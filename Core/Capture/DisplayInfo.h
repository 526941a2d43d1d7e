#pragma once
#include <cstdint>

#include "Core/Base/Geometry.h"

namespace pictrove {

// One attached display. The frame is in global points: origin at the primary
// display's bottom-left corner, y upward.
struct DisplayInfo {
  std::uint32_t id = 0;
  Rect frame;
  // Pixels per point.
  double scale = 1;

  Size pixelSize() const;
  // The display's own rectangle in display-local points (origin top-left).
  Rect localBounds() const { return {0, 0, frame.width(), frame.height()}; }

  friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
};

}  // namespace pictrove
