/*
 * Turns a pixel into sRGB components. Display P3 input is made linear, multiplied by a matrix,
 * checked against the sRGB range, clamped and encoded again.
 */
#include "Core/Measure/PickedColor.h"

#include <algorithm>
#include <cmath>

#include "Core/Measure/ColorMath.h"

namespace pictrove {

namespace {

int byteOf(double c) {
  // Negated so that NaN also gives 0 and does not reach lround.
  if (!(c > 0)) return 0;
  return static_cast<int>(std::lround(std::min(c, 1.0) * 255));
}

// The margin absorbs rounding in the matrix: white gives a green of 1.0000002, which must not
// count as outside.
bool outsideSRGB(double c) { return c < -0.001 || c > 1.001; }

}  // namespace

PickedColor PickedColor::from(PixelColor pixel, PickedColorSpace space) {
  double r = pixel.red / 255.0, g = pixel.green / 255.0, b = pixel.blue / 255.0;
  double alpha = pixel.alpha / 255.0;
  if (space == PickedColorSpace::sRGB) return {r, g, b, alpha, false};

  // The matrix holds only for linear light, so decoding comes first.
  double R = ColorMath::linear(r), G = ColorMath::linear(g), B = ColorMath::linear(b);
  double red = 1.2249401 * R - 0.2249404 * G;
  double green = -0.0420569 * R + 1.0420571 * G;
  double blue = -0.0196376 * R - 0.0786361 * G + 1.0982735 * B;
  bool outOfGamut = outsideSRGB(red) || outsideSRGB(green) || outsideSRGB(blue);
  auto encode = [](double c) { return ColorMath::encoded(std::clamp(c, 0.0, 1.0)); };
  return {encode(red), encode(green), encode(blue), alpha, outOfGamut};
}

std::array<int, 4> PickedColor::bytes() const { return {byteOf(red), byteOf(green), byteOf(blue), byteOf(alpha)}; }

}  // namespace pictrove
