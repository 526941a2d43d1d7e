#pragma once
#include "Core/Base/Geometry.h"
#include "Core/Measure/PixelPoint.h"

namespace pictrove {

// How many pixels on each side of a measured pixel belong to its region.
struct RulerSpans {
  int left = 0;
  int right = 0;
  int up = 0;
  int down = 0;

  int width() const { return left + right + 1; }
  int height() const { return up + down + 1; }

  // The region in pixels, for the point the spans were measured at.
  Rect pixelRect(PixelPoint at) const {
    return {static_cast<double>(at.x - left), static_cast<double>(at.y - up), static_cast<double>(width()),
            static_cast<double>(height())};
  }

  friend bool operator==(const RulerSpans&, const RulerSpans&) = default;
};

}  // namespace pictrove
