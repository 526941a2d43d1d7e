#pragma once
// Limits, timings and the small geometry of a scrolling capture.
#include <cstdint>
#include <string>

#include "Core/Base/Geometry.h"

namespace pictrove::ScrollingCapture {

// Largest stitched image height, in pixels.
inline constexpr int maximumHeight = 16384;
// Seconds between two grabbed frames, and after an automatic scroll.
inline constexpr double frameInterval = 0.12;
inline constexpr double autoScrollSettle = 0.35;
inline constexpr int unchangedFramesAtTheEnd = 4;
// Points at the right edge kept out of row matching, where scroll bars appear.
inline constexpr double ignoredRightEdge = 16;

int ignoredRightColumns(double scale, int width);

// The distance of one automatic scroll event.
std::int32_t autoScrollStep(double areaHeight);

// "Height 4820 px".
std::string heightLabel(int pixels);

// Where the floating control goes: below the area, else above it, else inside
// it near its bottom edge; centred and kept on the visible frame. Global
// points, y up.
Point controlOrigin(const Rect& area, Size size, const Rect& visibleFrame, double gap);

}  // namespace pictrove::ScrollingCapture
