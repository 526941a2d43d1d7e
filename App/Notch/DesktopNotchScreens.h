#pragma once
#include <functional>

#include "App/Notch/NotchScreens.h"
#include "Core/Capture/DisplayInfo.h"

namespace pictrove {

class ScreenBackend;

// The displays as the window system lists them. No display here reports a
// camera notch or menu-bar areas beside one, so no display carries the HUD.
class DesktopNotchScreens final : public NotchScreens {
 public:
  DesktopNotchScreens(ScreenBackend& screen, std::function<Rect(const DisplayInfo&)> visibleFrame);
  std::vector<NotchScreen> current() override;
  std::vector<Rect> menuBarFrames() override { return {}; }

 private:
  ScreenBackend& screen_;
  std::function<Rect(const DisplayInfo&)> visibleFrame_;
};

}  // namespace pictrove
