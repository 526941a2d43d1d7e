/*
 * Builds a format's sample through the same ColorText code that writes picked colours.
 */
#include "Core/Measure/ColorFormat.h"

#include "Core/Measure/ColorText.h"

namespace pictrove {

std::string example(ColorFormat format) {
  return ColorText::string(PickedColor{26 / 255.0, 43 / 255.0, 60 / 255.0, 1, false}, format);
}

}  // namespace pictrove
