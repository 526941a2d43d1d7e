/*
 * Scales a byte count by thousands until the number, rounded as it will be shown, is below 1000,
 * then prints it without trailing zeros.
 */
#include "Core/Base/ByteCountText.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace pictrove::ByteCountText {

std::string file(std::int64_t bytes) {
  if (bytes == 0) return "0 bytes";
  // INT64_MIN has no positive counterpart, so it borrows INT64_MAX; the one byte lost can't show
  // in EB.
  if (bytes < 0) return "-" + file(bytes == INT64_MIN ? INT64_MAX : -bytes);
  if (bytes == 1) return "1 byte";
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  // Kilobytes whole, megabytes to a tenth, larger units to a hundredth.
  static constexpr std::array units{"KB", "MB", "GB", "TB", "PB", "EB"};
  static constexpr std::array decimals{0, 1, 2, 2, 2, 2};
  double value = double(bytes) / 1000;
  std::size_t unit = 0;
  while (unit + 1 < units.size()) {
    // Tested after rounding: 999,950 bytes would otherwise read "1000 KB" and instead moves on to
    // "1 MB".
    double shown = std::round(value * std::pow(10, decimals[unit])) / std::pow(10, decimals[unit]);
    if (shown < 1000) break;
    value /= 1000;
    ++unit;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals[unit], value);
  std::string number = text;
  // "25.0" reads as "25".
  if (number.find('.') != std::string::npos) {
    while (number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
  }
  return number + " " + units[unit];
}

}  // namespace pictrove::ByteCountText
