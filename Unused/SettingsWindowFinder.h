#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "Core/Base/Geometry.h"

namespace pictrove::SettingsWindowFinder {

struct Window {
  std::int32_t ownerPID = 0;
  int layer = 0;
  Rect bounds;
  friend bool operator==(const Window&, const Window&) = default;
};

// The bounds of the front-most ordinary window, at least 300 × 200 points, of
// a running system settings process.
std::optional<Rect> settingsWindow(const std::vector<Window>& windows, const std::set<std::int32_t>& settingsPIDs);

}  // namespace pictrove::SettingsWindowFinder
