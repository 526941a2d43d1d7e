/*
 * Rounds by scaling up and back, then prints without needless digits.
 */
#include "Core/Measure/DecimalText.h"

#include <cmath>
#include <cstdio>

namespace pictrove::DecimalText {

std::string rounded(double value, int places) {
  double factor = std::pow(10.0, places);
  double r = std::round(value * factor) / factor;
  if (!std::isfinite(r)) return "0";
  if (r == std::trunc(r)) {
    char whole[32];
    std::snprintf(whole, sizeof whole, "%.0f", r == 0 ? 0.0 : r);  // no "-0"
    return whole;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, r);
  // Since r is not whole, a nonzero decimal stops the loop before the point: 0.5 to 3 places
  // prints "0.500" and ends as "0.5".
  std::string out = text;
  while (!out.empty() && out.back() == '0') out.pop_back();
  return out;
}

}  // namespace pictrove::DecimalText
