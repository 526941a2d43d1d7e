#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Json.h"

namespace pictrove {

// An sRGB colour of the beautifier. Components are stored as given; they are
// limited to 0...1 only when printed.
struct BeautifyColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  // 0xRRGGBB, opaque.
  static constexpr BeautifyColor rgb(std::uint32_t value) {
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, 1};
  }

  // "#RRGGBB" or "#RRGGBBAA", the "#" optional, spaces and tabs around allowed.
  static std::optional<BeautifyColor> fromHex(std::string_view text);

  // "#" and six upper-case digits, eight when alpha is below 1.
  std::string hex() const;

  friend bool operator==(const BeautifyColor&, const BeautifyColor&) = default;

  Json toJson() const { return hex(); }
  static std::optional<BeautifyColor> fromJson(const Json& v);
};

}  // namespace pictrove
