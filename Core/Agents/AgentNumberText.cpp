/*
 * Formats doubles as text without regard to the locale's grouping, each function with its own rule
 * for large values, fractions and non-finite input.
 */
#include "Core/Agents/AgentNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <algorithm>

#include "Core/Base/Rounding.h"

namespace pictrove::AgentNumberText {

std::string whole(double value) {
  double r = Rounding::rounded(value);
  // The bound lies just under the largest 64-bit integer, about 9.22e18, so the cast can't
  // overflow. Larger values, infinities and NaN go through snprintf, where the longest finite
  // double takes 309 digits and a sign.
  if (std::isfinite(r) && std::abs(r) < 9.2e18) return std::to_string(static_cast<long long>(r));
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", r);
  return buffer;
}

std::string shortest(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // Only bare digits get the suffix: 8 becomes "8.0", while "0.5", "1e+20" and "inf" stay as they
  // are.
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
  return text;
}

std::string written(double value) {
  if (!std::isfinite(value)) return shortest(value);
  char buffer[400];
  // The shortest digits that read back as the value, without an exponent.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  const std::size_t sign = text[0] == '-' ? 1 : 0;
  const std::size_t point = std::min(text.find('.'), text.size());
  if (point - sign < 5) return text;
  // Commas go in from right to left, so positions still to come don't shift. For "-16384" the
  // point is 6 and the sign 1: one comma goes in at 3, giving "-16,384", and the loop stops there.
  for (std::size_t at = point; at > sign + 3; at -= 3) text.insert(at - 3, ",");
  return text;
}

std::string rect(const Rect& r, std::string_view unit) {
  return "x " + whole(r.minX()) + ", y " + whole(r.minY()) + ", " + whole(r.width()) + " \u00D7 " + whole(r.height()) +
         " " + std::string(unit);
}

}  // namespace pictrove::AgentNumberText
