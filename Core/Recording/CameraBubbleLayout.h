#pragma once
// Where the camera bubble sits in what is recorded. Areas and points here have
// their origin at the top-left corner with y growing downwards.
#include <optional>

#include "Core/Recording/CameraBubbleShape.h"
#include "Core/Recording/CameraBubbleSize.h"
#include "Core/Capture/DisplayInfo.h"
#include "Core/Base/Geometry.h"
#include "Core/Base/ScreenCorner.h"

namespace pictrove::CameraBubbleLayout {

// The largest margin from the area's edges, in points.
inline constexpr double maximumMargin = 24;
// The bubble takes at most this share of the area's short side...
inline constexpr double maximumShare = 0.4;
// ...but never less than this many points, unless the area has less room.
inline constexpr double minimumSide = 48;

// A twentieth of the short side, at most 24; 0 for an empty area.
double margin(Size area);

// The preset side within the area's limits; 0 for an empty area.
double side(CameraBubbleSize size, Size area);

// The bubble's square inside `area`, on whole device pixels of `scale`.
Rect frame(ScreenCorner corner, CameraBubbleSize size, Rect area, double scale);

// The bubble window's frame in global screen points (y up). `area` is in the
// display's own top-left coordinates; absent, the whole display.
Rect windowFrame(ScreenCorner corner, CameraBubbleSize size, std::optional<Rect> area, const DisplayInfo& display);

// The corner of `rect` whose quarter holds `point`; the middle lines count as
// bottom and right.
ScreenCorner nearestCorner(Point point, Rect rect);

// The mask's corner radius: half the side for a circle.
double cornerRadius(CameraBubbleShape shape, double side);

}  // namespace pictrove::CameraBubbleLayout
