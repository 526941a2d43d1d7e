/*
 * Defines the bubble's two outlines, with a text name and a display title for each.
 */
#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

enum class CameraBubbleShape { circle, roundedSquare };

template <>
struct EnumTraits<CameraBubbleShape> {
  static constexpr std::array cases{EnumCase{CameraBubbleShape::circle, "circle"},
                                    EnumCase{CameraBubbleShape::roundedSquare, "roundedSquare"}};
};

// Whatever is not `circle` gets the second title, so a new shape needs its own branch.
constexpr std::string_view title(CameraBubbleShape shape) {
  return shape == CameraBubbleShape::circle ? "Circle" : "Rounded square";
}

}  // namespace pictrove
