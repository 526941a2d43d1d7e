#pragma once
#include <string>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// The text formats a picked colour is copied in.
enum class ColorFormat { hex, rgb, swiftUI, nsColor };

template <>
struct EnumTraits<ColorFormat> {
  static constexpr std::array cases{EnumCase{ColorFormat::hex, "hex"}, EnumCase{ColorFormat::rgb, "rgb"},
                                    EnumCase{ColorFormat::swiftUI, "swiftUI"},
                                    EnumCase{ColorFormat::nsColor, "nsColor"}};
};

// Fixed names, not translated.
constexpr std::string_view title(ColorFormat format) {
  switch (format) {
    case ColorFormat::hex: return "HEX";
    case ColorFormat::rgb: return "RGB";
    case ColorFormat::swiftUI: return "SwiftUI";
    case ColorFormat::nsColor: return "NSColor";
  }
  return {};
}

// The order the Tab key cycles through.
constexpr ColorFormat next(ColorFormat format) {
  switch (format) {
    case ColorFormat::hex: return ColorFormat::rgb;
    case ColorFormat::rgb: return ColorFormat::swiftUI;
    case ColorFormat::swiftUI: return ColorFormat::nsColor;
    case ColorFormat::nsColor: return ColorFormat::hex;
  }
  return ColorFormat::hex;
}

// The sample text of the format, for the colour with bytes 26, 43, 60.
std::string example(ColorFormat format);

}  // namespace pictrove
