#pragma once
// Part of the OwnWindows (Platform/OwnWindows.h) of Wayland desktops.
// A kept window's frame, laid out from a corner of its screen, measured from
// that corner's edges and put back as far from them in the part of the
// screen a desktop leaves to windows (without its panels), in Qt's
// coordinates (y down), for every desktop that keeps our windows.
#include <QRect>

#include "Core/Base/ScreenCorner.h"
#include "Core/QuickAccess/QuickAccessLayout.h"

namespace pictrove::CornerPlacement {

QuickAccessLayout::CornerInset insetOf(const QRect& frame, const QRect& area, ScreenCorner corner);

// The frame of `size` at `inset` from `corner`'s edges of `work`.
QRect placedIn(const QuickAccessLayout::CornerInset& inset, QSize size, const QRect& work, ScreenCorner corner);

}  // namespace pictrove::CornerPlacement
