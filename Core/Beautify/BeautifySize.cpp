/*
 * Reads beautify sizes from text and writes them back. fromSpec tries the preset aliases first,
 * then a width such as "1280w", then two sides around an x, and passes each typed side through
 * allowedSide. fromJson uses the same path, so stored text may also be an alias, and fromSpec
 * reads back what textForm writes as long as the sides are in range.
 */
#include "Core/Beautify/BeautifySize.h"

#include <limits>

#include "Core/Base/LowercaseMatch.h"
#include "Core/Base/Whitespace.h"

namespace pictrove {

namespace {

// ASCII digits with an optional leading sign and nothing else.
std::optional<long long> decimalInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Tested before the multiplication, since signed overflow is undefined. The check leaves room
    // for the new digit as well as the factor of ten.
    if (value > (std::numeric_limits<long long>::max() - (c - '0')) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

std::optional<int> allowedSide(std::string_view text) {
  auto value = decimalInteger(text);
  // The range check comes before the cast, so the value is known to fit an int.
  if (!value || !BeautifySize::allows(*value)) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

const std::array<BeautifySizePreset, 5>& BeautifySize::presets() {
  static const std::array<BeautifySizePreset, 5> table{{
      {"Original size", "original", original()},
      {"X post 16:9 (1600 \u00D7 900)", "x", canvas(1600, 900)},
      {"X square (1080 \u00D7 1080)", "x-square", canvas(1080, 1080)},
      {"LinkedIn (1200 \u00D7 627)", "linkedin", canvas(1200, 627)},
      {"README width (1280)", "readme", fixedWidth(1280)},
  }};
  return table;
}

std::optional<BeautifySize> BeautifySize::fromSpec(std::string_view text) {
  std::string l = LowercaseMatch::key(Whitespace::trimmedSpaces(text));
  // The aliases go first because "x" and "x-square" would fail as a pair of sides.
  for (const auto& preset : presets())
    if (preset.alias == l) return preset.size;

  std::string_view rest = l;
  if (rest.size() > 1 && rest.back() == 'w') {
    if (auto side = allowedSide(rest.substr(0, rest.size() - 1))) return fixedWidth(*side);
  }

  std::size_t x = rest.find('x');
  // Exactly one x may separate the sides: "1600x900" splits into 1600 and 900, while "1x2x3" is
  // refused.
  if (x == std::string_view::npos || rest.find('x', x + 1) != std::string_view::npos) return std::nullopt;
  auto w = allowedSide(rest.substr(0, x));
  auto h = allowedSide(rest.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return canvas(*w, *h);
}

std::string BeautifySize::textForm() const {
  switch (kind) {
    case Kind::canvas: return std::to_string(width) + "x" + std::to_string(height);
    case Kind::width: return std::to_string(width) + "w";
    case Kind::original: return "original";
  }
  return {};
}

std::string BeautifySize::title() const {
  // A size typed as numbers gets the preset's name too, so 1600x900 shows as the X post size.
  for (const auto& preset : presets())
    if (preset.size == *this) return std::string(preset.name);
  switch (kind) {
    case Kind::width: return std::to_string(width) + " wide";
    case Kind::original: return "Original size";
    case Kind::canvas: return std::to_string(width) + " \u00D7 " + std::to_string(height);
  }
  return {};
}

std::optional<BeautifySize> BeautifySize::fromJson(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return fromSpec(v.get_ref<const std::string&>());
}

}  // namespace pictrove
