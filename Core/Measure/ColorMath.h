#pragma once

namespace pictrove::ColorMath {

// The sRGB transfer curve: encoded component to linear light and back.
double linear(double x);
double encoded(double x);

}  // namespace pictrove::ColorMath
