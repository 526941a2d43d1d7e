#pragma once
#include "Core/Measure/ColorFormat.h"
#include "Core/Measure/PixelPoint.h"

namespace pictrove {

// The colour picker's pointer over one frozen image: the pixel under the
// mouse plus an arrow-key offset, and the output format.
struct ColorPickerSession {
  int pixelWidth = 0;
  int pixelHeight = 0;
  PixelPoint pointer;
  PixelPoint nudge;
  ColorFormat format = ColorFormat::hex;

  ColorPickerSession(int pixelWidth, int pixelHeight, ColorFormat format)
      : pixelWidth(pixelWidth), pixelHeight(pixelHeight), format(format) {}

  // The pixel read: pointer plus nudge, limited to the image.
  PixelPoint target() const;

  // Moving the mouse drops any keyboard offset.
  void moved(PixelPoint to);
  // Moves the target, stopping at the image's edges without storing an
  // offset beyond them.
  void nudgeBy(int dx, int dy);
  void cycleFormat() { format = next(format); }

  friend bool operator==(const ColorPickerSession&, const ColorPickerSession&) = default;
};

}  // namespace pictrove
