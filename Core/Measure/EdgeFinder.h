#pragma once
#include "Core/Measure/PixelBuffer.h"
#include "Core/Measure/PixelPoint.h"
#include "Core/Measure/RulerSpans.h"

namespace pictrove::EdgeFinder {

inline constexpr int defaultTolerance = 16;

// The extent of the uniform region around a pixel. Each walk compares a pixel
// with the one before it, so a soft gradient is followed as long as every
// step stays within the tolerance. A point outside gives zero spans.
RulerSpans spans(const PixelBuffer& buffer, PixelPoint at, int tolerance = defaultTolerance);

}  // namespace pictrove::EdgeFinder
