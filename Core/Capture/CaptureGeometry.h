#pragma once
// Moves between the capture coordinate spaces and shapes what the person drags.
//
//   global        origin at the primary display's bottom-left corner, y up
//   Quartz        origin at the primary display's top-left corner, y down
//   display-local origin at one display's top-left corner, y down
//   pixel         display-local times the display's scale, whole pixels
//
// Every min, max, width and height is that of the standardized rectangle.
#include <optional>
#include <string>
#include <vector>

#include "Core/Capture/DisplayInfo.h"
#include "Core/Base/Geometry.h"

namespace pictrove::CaptureGeometry {

// The smallest width and height of a usable selection, in points.
inline constexpr double minimumSelection = 4;

// Global to Quartz and back; `primaryHeight` is the primary display's height.
Rect flip(const Rect& rect, double primaryHeight);
Point flip(Point point, double primaryHeight);

bool isUsable(const Rect& rect);

// Display-local rectangle to global.
Rect global(const Rect& localRect, const DisplayInfo& display);
// Global point to display-local.
Point local(Point globalPoint, const DisplayInfo& display);
// Quartz rectangle to display-local.
Rect local(const Rect& quartzRect, const DisplayInfo& display, double primaryHeight);

// The display holding a global point, else the nearest one; none for no
// displays. A point on a shared vertical edge belongs to the right display,
// one on a horizontal edge to the display whose top edge it is.
std::optional<DisplayInfo> display(Point containing, const std::vector<DisplayInfo>& displays);

// The drag rectangle from `from` to `to`, both clamped into `bounds`. A square
// drag stays anchored at the start and never leaves the bounds.
Rect selection(Point from, Point to, bool square, const Rect& bounds);

// Both ends inclusive.
Point clamp(Point point, const Rect& bounds);

// Offset by (dx, dy) and pushed back inside; a rectangle larger than the
// bounds ends flush with their max edges.
Rect moved(const Rect& rect, double dx, double dy, const Rect& within);

// A display-local rectangle in whole pixels of the display image, grown
// outward (a thousandth of a pixel of tolerance) and clipped to the image;
// none when nothing of it lies on the image.
std::optional<Rect> pixelRect(const Rect& rect, double scale, Size pixelSize);

// "1280 × 720": the size in pixels.
std::string dimensionLabel(const Rect& rect, double scale);

// The pixel square a loupe reads around a display-local point, kept inside the
// image.
Rect magnifierSource(Point around, double scale, Size pixelSize, int radius);

// Where a loupe of `size` is drawn beside the pointer, flipped to the other
// side at a max edge and kept inside the bounds.
Rect magnifierFrame(Point pointer, Size size, double offset, const Rect& bounds);

// Where the size label of a selection goes in a flipped overlay.
Point labelOrigin(const Rect& rect, Size labelSize, double gap, const Rect& bounds);

}  // namespace pictrove::CaptureGeometry
