#pragma once
// The notch panel's frames for each shape, and the capture thumbnail inside it.
// Global points, y up.
#include "Core/Base/Geometry.h"
#include "Core/QuickAccess/NotchHUDShape.h"

namespace pictrove::NotchHUDLayout {

// Added on each side of the notch by `wings`, and the least extra width of a dropdown.
inline constexpr double wingWidth = 56;
inline constexpr NotchHUDShape recording = NotchHUDShape::dropdown(300, 48);
inline constexpr NotchHUDShape dropTarget = NotchHUDShape::dropdown(340, 64);
inline constexpr NotchHUDShape capture = NotchHUDShape::dropdown(260, 132);
inline constexpr NotchHUDShape tray = NotchHUDShape::dropdown(420, 92);
inline constexpr double shoulder = 6;
inline constexpr double captureInset = 12;
inline constexpr double captureTopGap = 4;

// Centred on the notch, kept within the screen's width, its top the notch's top.
Rect frame(const NotchHUDShape& shape, const Rect& notch, const Rect& screenFrame);

// The panel's frame while it animates between two frames.
Rect transitionFrame(const Rect& from, const Rect& to);

// The image fitted and centred in the panel's thumbnail box; the box itself
// when either is empty.
Rect captureThumbnailFrame(Size imageSize, const Rect& hudFrame, double notchHeight);

}  // namespace pictrove::NotchHUDLayout
