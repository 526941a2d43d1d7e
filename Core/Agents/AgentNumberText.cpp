#include "Core/Agents/AgentNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "Core/Base/Rounding.h"

namespace pictrove::AgentNumberText {

std::string whole(double value) {
  double r = Rounding::rounded(value);
  if (std::isfinite(r) && std::abs(r) < 9.2e18) return std::to_string(static_cast<long long>(r));
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", r);
  return buffer;
}

std::string shortest(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
  return text;
}

std::string rect(const Rect& r, std::string_view unit) {
  return "x " + whole(r.minX()) + ", y " + whole(r.minY()) + ", " + whole(r.width()) + " \u00D7 " + whole(r.height()) +
         " " + std::string(unit);
}

}  // namespace pictrove::AgentNumberText
