/*
 * Converts single components by a two-part curve: a straight line near zero, a power above.
 */
#include "Core/Measure/ColorMath.h"

#include <cmath>

namespace pictrove::ColorMath {

double linear(double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }

double encoded(double x) { return x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1 / 2.4) - 0.055; }

}  // namespace pictrove::ColorMath
