#pragma once
#include <string>

namespace pictrove::DecimalText {

// The value to `places` decimals (halves away from zero); a whole result
// prints as an integer, any other with its trailing zeros removed.
std::string rounded(double value, int places);

}  // namespace pictrove::DecimalText
