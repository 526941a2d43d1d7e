/*
 * Writes a colour as text, taking its bytes first so that each format describes the same rounded
 * colour. An alpha byte of 255 is left out, except in the NSColor form, which states it
 * regardless.
 */
#include "Core/Measure/ColorText.h"

#include <cstdio>

#include "Core/Measure/DecimalText.h"

namespace pictrove::ColorText {

// Byte 26 to 3 places: 26 / 255 is 0.10196, which gives "0.102".
std::string decimal(int byte, int places) { return DecimalText::rounded(byte / 255.0, places); }

std::string string(const PickedColor& color, ColorFormat format) {
  auto [r, g, b, a] = color.bytes();
  bool opaque = a == 255;
  switch (format) {
    case ColorFormat::hex: {
      // The longest text is '#', eight digits and the terminator, 10 characters, as bytes stay
      // within 0…255.
      char text[16];
      if (opaque) std::snprintf(text, sizeof text, "#%02X%02X%02X", r, g, b);
      else std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", r, g, b, a);
      return text;
    }
    case ColorFormat::rgb: {
      std::string channels = std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b);
      if (opaque) return "rgb(" + channels + ")";
      return "rgba(" + channels + ", " + decimal(a, 2) + ")";
    }
    case ColorFormat::swiftUI: {
      std::string text = "Color(red: " + decimal(r, 3) + ", green: " + decimal(g, 3) + ", blue: " + decimal(b, 3);
      if (!opaque) text += ", opacity: " + decimal(a, 3);
      return text + ")";
    }
    case ColorFormat::nsColor:
      return "NSColor(srgbRed: " + decimal(r, 3) + ", green: " + decimal(g, 3) + ", blue: " + decimal(b, 3) +
             ", alpha: " + decimal(a, 3) + ")";
  }
  return {};
}

}  // namespace pictrove::ColorText
