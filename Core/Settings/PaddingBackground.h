/*
 * Describes the fills that the padding around a window capture can have, each with a raw text, a
 * title and a colour. The table and the two switches cover the same enumerators, so a new fill
 * needs an entry in all three places.
 */
#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// The fill of the padding around a window capture.
enum class PaddingBackground { transparent, white, black, desktopGreen };

template <>
struct EnumTraits<PaddingBackground> {
  static constexpr std::array cases{
      EnumCase{PaddingBackground::transparent, "transparent"}, EnumCase{PaddingBackground::white, "white"},
      EnumCase{PaddingBackground::black, "black"}, EnumCase{PaddingBackground::desktopGreen, "desktopGreen"}};
};

constexpr std::string_view title(PaddingBackground background) {
  switch (background) {
    case PaddingBackground::transparent: return "Transparent";
    case PaddingBackground::white: return "White";
    case PaddingBackground::black: return "Black";
    case PaddingBackground::desktopGreen: return "Canvas green";
  }
  // Reached only by a value that is none of the enumerators.
  return {};
}

// Red, green, blue and alpha from 0 to 1; none leaves the padding transparent.
constexpr std::optional<std::array<double, 4>> rgba(PaddingBackground background) {
  switch (background) {
    case PaddingBackground::transparent: return std::nullopt;
    case PaddingBackground::white: return std::array{1.0, 1.0, 1.0, 1.0};
    case PaddingBackground::black: return std::array{0.0, 0.0, 0.0, 1.0};
    // Channels from 0 to 255 are scaled to the 0 to 1 range: 237 becomes about 0.929, 242 about
    // 0.949 and 229 about 0.898.
    case PaddingBackground::desktopGreen: return std::array{237.0 / 255, 242.0 / 255, 229.0 / 255, 1.0};
  }
  return std::nullopt;
}

}  // namespace pictrove
