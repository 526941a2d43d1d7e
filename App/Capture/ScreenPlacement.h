#pragma once
// Global points (origin at the primary display's bottom-left, y up) to the
// window system's screen coordinates where our windows are placed (origin at
// the top-left of the whole screen, y down), given the primary display there.
#include <cmath>

#include <QRect>

#include "Core/Base/Geometry.h"

namespace pictrove::ScreenPlacement {

inline QRect screenRect(const Rect& global, const Rect& primaryScreen) {
  return QRect(static_cast<int>(std::lround(global.minX() + primaryScreen.minX())),
               static_cast<int>(std::lround(primaryScreen.maxY() - global.maxY())),
               static_cast<int>(std::lround(global.width())), static_cast<int>(std::lround(global.height())));
}

}  // namespace pictrove::ScreenPlacement
