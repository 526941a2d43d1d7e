#pragma once
// Where the floating instructions panel goes beside the system settings
// window. Global points, y up.
#include <optional>
#include <vector>

#include "Core/Base/Geometry.h"

namespace pictrove::SettingsHelperPlacement {

// Between the panel and the settings window.
inline constexpr double gap = 12;
// How far inside the screen and the window the panel keeps.
inline constexpr double margin = 16;

enum class Side { right, left, inside, corner };

struct Result {
  Rect frame;
  Side side = Side::corner;
  friend bool operator==(const Result&, const Result&) = default;
};

// `screens` are the screens' visible frames, the main screen first.
Result place(Size panel, const std::optional<Rect>& settingsWindow, const std::vector<Rect>& screens);

}  // namespace pictrove::SettingsHelperPlacement
