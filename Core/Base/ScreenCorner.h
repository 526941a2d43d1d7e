/*
 * Names the four screen corners twice over: fixed strings in the case table, and separate titles
 * with spaces for people to read.
 */
#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

enum class ScreenCorner { bottomLeft, bottomRight, topLeft, topRight };

template <>
struct EnumTraits<ScreenCorner> {
  static constexpr std::array cases{
      EnumCase{ScreenCorner::bottomLeft, "bottomLeft"}, EnumCase{ScreenCorner::bottomRight, "bottomRight"},
      EnumCase{ScreenCorner::topLeft, "topLeft"}, EnumCase{ScreenCorner::topRight, "topRight"}};
};

constexpr std::string_view title(ScreenCorner corner) {
  switch (corner) {
    case ScreenCorner::bottomLeft: return "Bottom left";
    case ScreenCorner::bottomRight: return "Bottom right";
    case ScreenCorner::topLeft: return "Top left";
    case ScreenCorner::topRight: return "Top right";
  }
  // Reached only by a value outside the four, such as one cast from an integer; the title is then
  // empty.
  return {};
}

}  // namespace pictrove
