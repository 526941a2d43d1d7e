#pragma once
#include <cstdint>
#include <optional>

#include "Core/Base/Geometry.h"

namespace pictrove {

// One screen as the notch rules see it. Global points, y up.
struct NotchScreen {
  std::uint32_t id = 0;
  Rect frame;
  // The screen less the menu bar and the dock.
  Rect visibleFrame;
  double scale = 1;
  // Greater than 0 on a notched display.
  double safeAreaTop = 0;
  // The usable areas left and right of the notch.
  std::optional<Rect> auxiliaryTopLeft;
  std::optional<Rect> auxiliaryTopRight;
  bool isBuiltIn = false;

  friend bool operator==(const NotchScreen&, const NotchScreen&) = default;
};

}  // namespace pictrove
