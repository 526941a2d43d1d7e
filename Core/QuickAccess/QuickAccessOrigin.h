#pragma once
#include "Core/Base/Geometry.h"

namespace pictrove {

// Where a new Quick Access card starts: out of the notch, or in the corner the
// settings name.
struct QuickAccessOrigin {
  enum class Kind { notch, corner };
  Kind kind = Kind::corner;
  // For `notch`.
  Rect notch;

  static QuickAccessOrigin fromNotch(Rect notch) { return {Kind::notch, notch}; }
  static QuickAccessOrigin corner() { return {}; }
  friend bool operator==(const QuickAccessOrigin&, const QuickAccessOrigin&) = default;
};

}  // namespace pictrove
