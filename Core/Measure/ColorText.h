#pragma once
#include <string>

#include "Core/Measure/ColorFormat.h"
#include "Core/Measure/PickedColor.h"

namespace pictrove::ColorText {

// The text copied for a picked colour; numbers come from its bytes.
std::string string(const PickedColor& color, ColorFormat format);

// A byte as a fraction of 255 to `places` decimals, trailing zeros removed.
std::string decimal(int byte, int places);

}  // namespace pictrove::ColorText
