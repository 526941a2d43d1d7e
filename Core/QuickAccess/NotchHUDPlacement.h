#pragma once
#include "Core/QuickAccess/NotchScreen.h"

namespace pictrove {

// Where the notch panel goes: the screen with the notch, and the notch.
struct NotchHUDPlacement {
  NotchScreen screen;
  Rect notch;
  friend bool operator==(const NotchHUDPlacement&, const NotchHUDPlacement&) = default;
};

}  // namespace pictrove
