#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// The unit of the text the pixel ruler copies.
enum class MeasureUnit { points, pixels };

template <>
struct EnumTraits<MeasureUnit> {
  static constexpr std::array cases{EnumCase{MeasureUnit::points, "points"}, EnumCase{MeasureUnit::pixels, "pixels"}};
};

constexpr std::string_view title(MeasureUnit unit) {
  switch (unit) {
    case MeasureUnit::points: return "Logical pixels";
    case MeasureUnit::pixels: return "Pixels";
  }
  return {};
}

}  // namespace pictrove
