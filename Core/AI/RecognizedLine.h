#pragma once
#include <string>

#include "Core/Base/Geometry.h"

namespace pictrove {

// One line read from an image: the recogniser's best text and its box in
// normalised image coordinates (0 to 1, origin at the bottom left).
struct RecognizedLine {
  std::string text;
  Rect box;

  friend bool operator==(const RecognizedLine&, const RecognizedLine&) = default;
};

}  // namespace pictrove
