#pragma once
#include "Core/Base/Geometry.h"

namespace pictrove {

// The triangle at an arrow's end; the shaft is stroked only up to shaftEnd.
struct ArrowHead {
  Point tip;
  Point left;
  Point right;
  Point shaftEnd;

  friend bool operator==(const ArrowHead&, const ArrowHead&) = default;
};

}  // namespace pictrove
