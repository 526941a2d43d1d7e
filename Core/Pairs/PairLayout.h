#pragma once
#include "Core/Base/Geometry.h"
#include "Core/Pairs/PairArrangement.h"

namespace pictrove {

// Where the two panels of a before-and-after image and their labels go, in
// pixels of the output with the origin at the top left. Each label sits above
// its panel.
struct PairLayout {
  static constexpr double maximumSide = 4096;
  static constexpr double maximumGIFSide = 1200;
  static constexpr double targetAspect = 1.6;

  Size canvas;
  Rect before;
  Rect after;
  bool stacked = false;
  double labelHeight = 0;
  double fontSize = 0;
  double cornerRadius = 0;
  double labelGap = 0;

  // No image is enlarged; the canvas's larger side stays within maximumSide.
  static PairLayout make(Size before, Size after, PairArrangement arrangement, double maximumSide);
  // One panel at a time, both centred in the wider one's width, for GIF frames.
  static PairLayout alternating(Size before, Size after, double maximumSide);

  Point labelOrigin(const Rect& panel) const {
    return {panel.minX(), panel.minY() - labelGap - labelHeight};
  }

  friend bool operator==(const PairLayout&, const PairLayout&) = default;
};

}  // namespace pictrove
