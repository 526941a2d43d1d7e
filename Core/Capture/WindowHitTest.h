#pragma once
// Which windows a person may pick, and which one lies under a point.
// Window lists run front to back; frames and points are in Quartz points.
#include <cstdint>
#include <optional>
#include <vector>

#include "Core/Capture/WindowCandidate.h"

namespace pictrove::WindowHitTest {

inline constexpr double minimumSide = 40;

bool isPickable(const WindowCandidate& window, std::int32_t excludingPID);

// The pickable windows, in the order given.
std::vector<WindowCandidate> pickable(const std::vector<WindowCandidate>& windows, std::int32_t excludingPID);

// The front-most pickable window whose frame contains the point.
std::optional<WindowCandidate> topmost(Point at, const std::vector<WindowCandidate>& windows,
                                       std::int32_t excludingPID);

}  // namespace pictrove::WindowHitTest
