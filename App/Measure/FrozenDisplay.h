#pragma once
#include <QImage>

#include "Core/Capture/DisplayInfo.h"
#include "Core/Measure/PickedColor.h"
#include "Core/Measure/PixelBuffer.h"

namespace pictrove {

// The still of one display that a measure run works on: the image at the
// display's pixel size and its straight RGBA bytes, in the image's own
// colour space (an X11 still carries none and reads as sRGB).
struct FrozenDisplay {
  DisplayInfo display;
  QImage image;
  PixelBuffer pixels;
  PickedColorSpace colorSpace = PickedColorSpace::sRGB;
};

}  // namespace pictrove
