#pragma once
#include "Core/Geometry.h"
#include "Core/Measure/PixelPoint.h"

namespace pictrove::RulerGeometry {

// The pixel under a pointer position in points (display-local, y down),
// limited to the image.
PixelPoint pixel(Point at, double scale, Size pixelSize);

// A rect in pixels to points.
Rect localRect(const Rect& pixels, double scale);

// The dragged box in pixels, its edges on pixel boundaries inside the image.
// With lockToLine only the larger offset from the start is kept.
Rect dragBox(Point from, Point to, bool lockToLine, double scale, Size pixelSize);

}  // namespace pictrove::RulerGeometry
