#pragma once
#include <vector>

#include "Core/QuickAccess/NotchScreen.h"

namespace pictrove {

// The facts the notch placement is decided from: every display, and the
// menu-bar windows on screen now.
class NotchScreens {
 public:
  virtual ~NotchScreens() = default;
  virtual std::vector<NotchScreen> current() = 0;
  virtual std::vector<Rect> menuBarFrames() = 0;
};

}  // namespace pictrove
