#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "Core/Base/Geometry.h"

namespace pictrove {

// One on-screen window as the window list gives it.
struct WindowCandidate {
  std::uint32_t id = 0;
  // Quartz points: origin at the primary display's top-left corner, y down.
  Rect frame;
  // Ordinary application windows are on layer 0.
  int layer = 0;
  std::int32_t ownerPID = 0;
  std::optional<std::string> appName;
  std::optional<std::string> title;
  double alpha = 1;

  friend bool operator==(const WindowCandidate&, const WindowCandidate&) = default;
};

}  // namespace pictrove
