/*
 * Converts the display list of the screen backend into notch screens, reading it anew on each call
 * so that no copy can go stale.
 */
#include "App/Notch/DesktopNotchScreens.h"

#include "Platform/ScreenBackend.h"

namespace pictrove {

DesktopNotchScreens::DesktopNotchScreens(ScreenBackend& screen, std::function<Rect(const DisplayInfo&)> visibleFrame)
    : screen_(screen), visibleFrame_(std::move(visibleFrame)) {}

std::vector<NotchScreen> DesktopNotchScreens::current() {
  std::vector<NotchScreen> screens;
  for (const DisplayInfo& display : screen_.displays()) {
    NotchScreen s;
    s.id = display.id;
    s.frame = display.frame;
    // Without a callback the whole display counts as visible, as if no panel or dock took up
    // space.
    s.visibleFrame = visibleFrame_ ? visibleFrame_(display) : display.frame;
    s.scale = display.scale;
    screens.push_back(s);
  }
  return screens;
}

}  // namespace pictrove
