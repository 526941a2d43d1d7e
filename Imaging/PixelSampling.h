#pragma once
// Prepares a frozen screen image for the pixel ruler and the colour picker.
#include <optional>

#include <QColorSpace>
#include <QImage>

#include "Core/Measure/PickedColor.h"
#include "Core/Measure/PixelBuffer.h"
#include "Core/Measure/PixelColor.h"

namespace pictrove::PixelSampling {

// The image's RGBA bytes with straight (not premultiplied) colour, in its own
// RGB colour space (a Display P3 capture keeps its P3 numbers); nothing for
// an empty image.
std::optional<PixelBuffer> buffer(const QImage& image);

// displayP3 for a Display P3 image, sRGB for every other.
PickedColorSpace colorSpace(const QImage& image);

// A pixel sampled in `space` converted to sRGB (relative colorimetric),
// components clamped to 0 … 1; nothing for an unusable colour space.
std::optional<PickedColor> srgbThroughColorSync(PixelColor pixel, const QColorSpace& space);

}  // namespace pictrove::PixelSampling
