#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// How a redaction hides what lies under it.
enum class RedactionStyle { pixelate, blur };

template <>
struct EnumTraits<RedactionStyle> {
  static constexpr std::array cases{EnumCase{RedactionStyle::pixelate, "pixelate"},
                                    EnumCase{RedactionStyle::blur, "blur"}};
};

constexpr std::string_view title(RedactionStyle style) {
  return style == RedactionStyle::pixelate ? "Pixelate" : "Blur";
}

}  // namespace pictrove
