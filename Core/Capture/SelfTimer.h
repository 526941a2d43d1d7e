#pragma once
// The delay before a timed capture: its choices, titles, cycling, countdown
// numbers and where the countdown badge goes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Actions/ActionID.h"
#include "Core/Base/Geometry.h"

namespace pictrove::SelfTimer {

// Delays in seconds, in the order the settings offer them.
inline constexpr std::array choices{0, 3, 5, 10};

// 3, 5 and 10 stay; every other value is off.
constexpr int normalized(std::int64_t seconds) {
  return seconds == 3 || seconds == 5 || seconds == 10 ? static_cast<int>(seconds) : 0;
}

// "Off", or "5 s".
std::string title(std::int64_t seconds);

// 0 → 3 → 5 → 10 → 0; anything else → 3.
int next(std::int64_t after);

// The delay of a timed area capture action ("captureAreaIn5" → 5).
std::optional<int> seconds(const ActionID& action);

// n, n − 1, …, 1; empty for 0 or less.
std::vector<int> ticks(int seconds);

// The countdown badge beside the pointer, kept on the visible frame. Global
// points, y up.
Rect countdownFrame(Point pointer, Size size, const Rect& visibleFrame, double offset);

}  // namespace pictrove::SelfTimer
