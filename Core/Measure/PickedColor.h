#pragma once
#include <array>

#include "Core/Base/EnumTable.h"
#include "Core/Measure/PixelColor.h"

namespace pictrove {

// The colour space a frozen display image is in.
enum class PickedColorSpace { sRGB, displayP3 };

template <>
struct EnumTraits<PickedColorSpace> {
  static constexpr std::array cases{EnumCase{PickedColorSpace::sRGB, "sRGB"},
                                    EnumCase{PickedColorSpace::displayP3, "displayP3"}};
};

// A picked colour as sRGB components, noting when the source lay outside sRGB.
struct PickedColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool outOfGamut = false;

  static PickedColor from(PixelColor pixel, PickedColorSpace space);

  // Red, green, blue and alpha as bytes 0…255.
  std::array<int, 4> bytes() const;

  friend bool operator==(const PickedColor&, const PickedColor&) = default;
};

}  // namespace pictrove
