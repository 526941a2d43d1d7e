/*
 * Converts a canvas background to and from its text form. Reading tries the fixed words, then a
 * single colour, then a gradient preset name and last a pair of colours, and the first match wins;
 * JSON goes the same way. Printing writes a gradient as its two colours, so a preset's name is not
 * kept.
 */
#include "Core/Beautify/BeautifyBackground.h"

#include <vector>

#include "Core/Beautify/BeautifyGradient.h"
#include "Core/Base/LowercaseMatch.h"
#include "Core/Base/Whitespace.h"

namespace pictrove {

namespace {

constexpr std::string_view gradientPrefix = "gradient:";

// Every piece between commas, empty ones kept.
std::vector<std::string_view> splitAtCommas(std::string_view text) {
  // "a,,b" gives three pieces and empty text gives one empty piece, so the caller's count of two
  // rejects surplus or missing commas.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    pieces.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return pieces;
    start = comma + 1;
  }
}

}  // namespace

// The names are labels only: fromSpec() doesn't look them up, so "Paper" is not a valid background
// text.
const std::array<BeautifyBackground::SolidPreset, 5>& BeautifyBackground::solidPresets() {
  static const std::array<SolidPreset, 5> table{{
      {"Canvas green", BeautifyColor::rgb(0xEDF2E5)},
      {"Paper", BeautifyColor::rgb(0xF7F6F0)},
      {"Ink", BeautifyColor::rgb(0x213A2B)},
      {"White", BeautifyColor::rgb(0xFFFFFF)},
      {"Black", BeautifyColor::rgb(0x000000)},
  }};
  return table;
}

std::optional<BeautifyBackground> BeautifyBackground::fromSpec(std::string_view text) {
  std::string t = Whitespace::trimmedSpaces(text);
  // The key serves the fixed words and the prefix test; colours and names are read from the
  // trimmed text.
  std::string l = LowercaseMatch::key(t);
  if (l == "transparent" || l == "none") return transparent();
  if (l == "wallpaper" || l == "desktop") return wallpaper();
  if (auto color = BeautifyColor::fromHex(t)) return solid(*color);

  // Only ASCII lower-cases to the prefix, so it is as long in t as in l.
  bool prefixed = l.starts_with(gradientPrefix);
  std::string_view n = t;
  if (prefixed) n.remove_prefix(gradientPrefix.size());
  // A preset is accepted with or without the prefix, as "Moss" or "gradient:Moss".
  if (auto preset = BeautifyGradient::named(n)) return preset->background();
  // A bare pair such as "#112233,#445566" is refused; two colours need the prefix.
  if (!prefixed) return std::nullopt;

  auto pieces = splitAtCommas(n);
  if (pieces.size() != 2) return std::nullopt;
  // fromHex() trims each piece, so blanks around the comma do no harm.
  auto first = BeautifyColor::fromHex(pieces[0]);
  auto last = BeautifyColor::fromHex(pieces[1]);
  if (!first || !last) return std::nullopt;
  return gradient(*first, *last);
}

std::string BeautifyBackground::textForm() const {
  switch (kind) {
    case Kind::solid: return start.hex();
    case Kind::gradient: return std::string(gradientPrefix) + start.hex() + "," + end.hex();
    case Kind::transparent: return "transparent";
    case Kind::wallpaper: return "wallpaper";
  }
  // Reached only when kind holds a value outside the enumeration.
  return {};
}

bool BeautifyBackground::isOpaque() const {
  switch (kind) {
    case Kind::solid: return start.alpha >= 1;
    // One translucent end is enough to make the whole gradient count as not opaque.
    case Kind::gradient: return start.alpha >= 1 && end.alpha >= 1;
    case Kind::transparent: return false;
    case Kind::wallpaper: return true;
  }
  return false;
}

std::optional<BeautifyBackground> BeautifyBackground::fromJson(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return fromSpec(v.get_ref<const std::string&>());
}

}  // namespace pictrove
