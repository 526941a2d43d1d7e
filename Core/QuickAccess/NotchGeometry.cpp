/*
 * Finds the camera notch as the gap between the two areas beside it at the top of a screen, and
 * decides from it where the panel and the cards start. The placement requires a built-in screen, a
 * notch and a visible menu bar together. Its result then tells whether a card's display is the one
 * with the panel.
 */
#include "Core/QuickAccess/NotchGeometry.h"

#include <cmath>

namespace pictrove::NotchGeometry {

std::optional<Rect> notchRect(const NotchScreen& screen) {
  if (!(screen.safeAreaTop > 0) || !screen.auxiliaryTopLeft || !screen.auxiliaryTopRight) return std::nullopt;
  double s = screen.scale >= 1 ? screen.scale : 1;
  const Rect& frame = screen.frame;
  // Both edges on whole pixels, the notch growing rather than shrinking.
  double left = std::floor((frame.minX() + screen.auxiliaryTopLeft->width()) * s) / s;
  // At scale 2, a right edge at 848.7 is pixel 1697.4, which moves out to 1698, or 849 points.
  double right = std::ceil((frame.maxX() - screen.auxiliaryTopRight->width()) * s) / s;
  double width = right - left;
  // Areas that meet or overlap leave no gap, and a gap of half the screen or more is not taken for
  // a notch.
  if (!(width > 0 && width < frame.width() / 2)) return std::nullopt;
  double height = std::ceil(screen.safeAreaTop * s) / s;
  return Rect{left, frame.maxY() - height, width, height};
}

bool hasNotchedBuiltInDisplay(const std::vector<NotchScreen>& screens) {
  for (const auto& s : screens)
    if (s.isBuiltIn && notchRect(s)) return true;
  return false;
}

bool menuBarIsHidden(const NotchScreen& screen, const std::vector<Rect>& menuBarFrames) {
  const Rect& frame = screen.frame;
  // Without window frames the visible frame decides: if it reaches within half a point of the top,
  // no menu bar takes up space there.
  if (menuBarFrames.empty()) return screen.visibleFrame.maxY() >= frame.maxY() - 0.5;
  // The top point of this screen, y being up; a menu bar that lies wholly on another display does
  // not touch it.
  Rect strip{frame.minX(), frame.maxY() - 1, frame.width(), 1};
  for (const auto& f : menuBarFrames)
    if (f.intersects(strip)) return false;
  return true;
}

std::optional<NotchHUDPlacement> placement(const std::vector<NotchScreen>& screens, bool enabled,
                                           const std::vector<Rect>& menuBarFrames) {
  if (!enabled) return std::nullopt;
  for (const auto& s : screens) {
    if (!s.isBuiltIn) continue;
    auto notch = notchRect(s);
    if (notch && !menuBarIsHidden(s, menuBarFrames)) return NotchHUDPlacement{s, *notch};
  }
  return std::nullopt;
}

QuickAccessOrigin quickAccessOrigin(std::optional<std::uint32_t> cardDisplayID,
                                    const std::optional<NotchHUDPlacement>& placement) {
  // A card without a display id starts from the corner.
  if (placement && cardDisplayID && *cardDisplayID == placement->screen.id)
    return QuickAccessOrigin::fromNotch(placement->notch);
  return QuickAccessOrigin::corner();
}

}  // namespace pictrove::NotchGeometry
