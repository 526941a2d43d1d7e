#include "Core/Capture/WindowHitTest.h"

namespace pictrove::WindowHitTest {

bool isPickable(const WindowCandidate& window, std::int32_t excludingPID) {
  // Menus, the panels and other system layers are never picked, nor are
  // invisible windows or our own overlays.
  return window.layer == 0 && window.alpha > 0.01 && window.ownerPID != excludingPID &&
         window.frame.width() >= minimumSide && window.frame.height() >= minimumSide;
}

std::vector<WindowCandidate> pickable(const std::vector<WindowCandidate>& windows, std::int32_t excludingPID) {
  std::vector<WindowCandidate> out;
  for (const auto& w : windows)
    if (isPickable(w, excludingPID)) out.push_back(w);
  return out;
}

std::optional<WindowCandidate> topmost(Point at, const std::vector<WindowCandidate>& windows,
                                       std::int32_t excludingPID) {
  for (const auto& w : windows)
    if (isPickable(w, excludingPID) && w.frame.contains(at)) return w;
  return std::nullopt;
}

}  // namespace pictrove::WindowHitTest
