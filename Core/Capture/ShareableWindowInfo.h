#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "Core/Base/Geometry.h"

namespace pictrove {

// One window as the screen grabber lists it for a display capture.
struct ShareableWindowInfo {
  std::uint32_t id = 0;
  // The owning application's identifier (CleanCaptureFilter::bundleID maps
  // window classes onto the ones the rules know).
  std::optional<std::string> bundleID;
  std::int32_t ownerPID = 0;
  int layer = 0;
  std::optional<std::string> title;
  // Quartz points.
  Rect frame;

  friend bool operator==(const ShareableWindowInfo&, const ShareableWindowInfo&) = default;
};

}  // namespace pictrove
