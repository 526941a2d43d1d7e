#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/Geometry.h"
#include "Core/Annotation/TextMeasurer.h"

namespace pictrove {

// A text mark laid out: one line per line feed, never wrapped.
struct AnnotationTextLayout {
  std::vector<std::string> lines;
  double ascent = 0;
  double lineHeight = 0;  // from one baseline to the next
  Size size;

  AnnotationTextLayout(std::string_view string, double fontSize, const TextMeasurer& measurer);
};

}  // namespace pictrove
