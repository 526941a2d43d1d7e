/*
 * Converts colours between floating-point components and hexadecimal text. Reading packs the
 * digits into one 32-bit number and divides each byte by 255; printing limits, scales and rounds
 * back, so a colour read from text prints the same byte values.
 */
#include "Core/Beautify/BeautifyColor.h"

#include <cmath>
#include <cstdio>

#include "Core/Base/Whitespace.h"

namespace pictrove {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int byteOf(double component) {
  if (!(component > 0)) return 0;  // also NaN
  // Rounds to nearest, halves upwards: 0.5 gives 127.5 and so 128. Values above 1 print as 255.
  return static_cast<int>(std::lround(std::min(component, 1.0) * 255));
}

}  // namespace

std::optional<BeautifyColor> BeautifyColor::fromHex(std::string_view text) {
  std::string trimmed = Whitespace::trimmedSpaces(text);
  std::string_view digits = trimmed;
  if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  // At most eight digits pass, so the number built below fits in 32 bits.
  if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  // Appends a full alpha byte, 386545 becoming 386545FF, so the same shifts serve both lengths.
  if (digits.size() == 6) value = value * 256 + 255;
  return BeautifyColor{((value >> 24) & 0xFF) / 255.0, ((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                       (value & 0xFF) / 255.0};
}

std::string BeautifyColor::hex() const {
  // Room for "#", eight digits and the terminator.
  char text[10];
  // Alpha is tested before rounding, so 0.999 still prints eight digits, ending in FF.
  if (alpha < 1)
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", byteOf(red), byteOf(green), byteOf(blue), byteOf(alpha));
  else
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byteOf(red), byteOf(green), byteOf(blue));
  return text;
}

std::optional<BeautifyColor> BeautifyColor::fromJson(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return fromHex(v.get_ref<const std::string&>());
}

}  // namespace pictrove
