#pragma once
#include <optional>
#include <vector>

#include "Core/Capture/DisplayInfo.h"
#include "Core/Base/Geometry.h"
#include "Core/Measure/PixelPoint.h"

namespace pictrove::RulerGeometry {

// The pixel under a pointer position in points (display-local, y down),
// limited to the image.
PixelPoint pixel(Point at, double scale, Size pixelSize);

struct LocatedPixel {
  DisplayInfo display;
  PixelPoint pixel;
};

// The display under a global point (y up) and the pixel of its image there.
std::optional<LocatedPixel> locate(Point global, const std::vector<DisplayInfo>& displays);

// A rect in pixels to points.
Rect localRect(const Rect& pixels, double scale);

// The dragged box in pixels, its edges on pixel boundaries inside the image.
// With lockToLine only the larger offset from the start is kept.
Rect dragBox(Point from, Point to, bool lockToLine, double scale, Size pixelSize);

}  // namespace pictrove::RulerGeometry
