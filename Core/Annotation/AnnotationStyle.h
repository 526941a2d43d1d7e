#pragma once
#include <array>

#include "Core/Annotation/AnnotationColor.h"

namespace pictrove {

// The colour and stroke width of a mark; sizes are points.
struct AnnotationStyle {
  static constexpr std::array<double, 4> lineWidths{2, 4, 6, 8};

  AnnotationColor color = AnnotationColor::red;
  double lineWidth = 4;

  // The font size new text marks take: line width 4 gives 24.
  double fontSize() const { return 3 * lineWidth + 12; }

  friend bool operator==(const AnnotationStyle&, const AnnotationStyle&) = default;
};

}  // namespace pictrove
