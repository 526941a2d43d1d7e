/*
 * Turns timer delays into titles, menu steps and countdown numbers, and places the countdown badge
 * beside the pointer.
 */
#include "Core/Capture/SelfTimer.h"

#include <algorithm>

namespace pictrove::SelfTimer {

std::string title(std::int64_t seconds) {
  if (seconds == 0) return "Off";
  return std::to_string(seconds) + " s";
}

int next(std::int64_t after) {
  switch (after) {
    case 3: return 5;
    case 5: return 10;
    case 10: return 0;
    default: return 3;
  }
}

std::optional<int> seconds(const ActionID& action) {
  if (action.rawValue == "captureAreaIn3") return 3;
  if (action.rawValue == "captureAreaIn5") return 5;
  if (action.rawValue == "captureAreaIn10") return 10;
  return std::nullopt;
}

std::vector<int> ticks(int seconds) {
  std::vector<int> out;
  for (int n = seconds; n >= 1; --n) out.push_back(n);
  return out;
}

Rect countdownFrame(Point pointer, Size size, const Rect& visibleFrame, double offset) {
  double x = pointer.x + offset;
  // Flips to the pointer's left when the right side is full: pointer 990, offset 20, width 100 and
  // an edge at 1000 give 870.
  if (x + size.width > visibleFrame.maxX()) x = pointer.x - offset - size.width;
  double y = pointer.y - offset - size.height;
  if (y < visibleFrame.minY()) y = pointer.y + offset;
  // std::clamp needs its upper bound no smaller than its lower one; the max ensures that when the
  // badge is larger than the visible frame.
  x = std::clamp(x, visibleFrame.minX(), std::max(visibleFrame.maxX() - size.width, visibleFrame.minX()));
  y = std::clamp(y, visibleFrame.minY(), std::max(visibleFrame.maxY() - size.height, visibleFrame.minY()));
  return {x, y, size.width, size.height};
}

}  // namespace pictrove::SelfTimer
