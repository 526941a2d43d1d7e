#pragma once
#include <array>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove::engine {

// The output format of compressed images; `original` keeps the source's
// where the image planner can.
enum class ImageFormatChoice { original, jpeg, heic, png };

constexpr std::string_view title(ImageFormatChoice choice) {
  switch (choice) {
    case ImageFormatChoice::original: return "Same as original";
    case ImageFormatChoice::jpeg: return "JPEG (opens everywhere)";
    case ImageFormatChoice::heic: return "HEIC (smaller)";
    case ImageFormatChoice::png: return "PNG (lossless)";
  }
  return {};
}

}  // namespace pictrove::engine

namespace pictrove {
template <>
struct EnumTraits<engine::ImageFormatChoice> {
  using C = engine::ImageFormatChoice;
  static constexpr std::array cases{EnumCase{C::original, "original"}, EnumCase{C::jpeg, "jpeg"},
                                    EnumCase{C::heic, "heic"}, EnumCase{C::png, "png"}};
};
}  // namespace pictrove

namespace pictrove::engine {
using pictrove::fromString;
using pictrove::toString;
}  // namespace pictrove::engine
