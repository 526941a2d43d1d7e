/*
 * Keeps the fixed table of named two-colour gradients and finds one by name.
 */
#include "Core/Beautify/BeautifyGradient.h"

#include "Core/Base/LowercaseMatch.h"
#include "Core/Base/Whitespace.h"

namespace pictrove {

// BeautifyBackground::fromSpec() accepts these names as text, so renaming one stops the old name
// from being read. Backgrounds already written out hold the colours and are unaffected.
const std::array<BeautifyGradient, 5>& BeautifyGradient::presets() {
  static const std::array<BeautifyGradient, 5> table{{
      {"Meadow", BeautifyColor::rgb(0xEDF2E5), BeautifyColor::rgb(0xB5D39B)},
      {"Forest", BeautifyColor::rgb(0x386545), BeautifyColor::rgb(0x172D25)},
      {"Daylight", BeautifyColor::rgb(0xF7F6F0), BeautifyColor::rgb(0xC8BC8D)},
      {"Blossom", BeautifyColor::rgb(0xEAD3CF), BeautifyColor::rgb(0xB96868)},
      {"Moss", BeautifyColor::rgb(0x57794F), BeautifyColor::rgb(0x213A2B)},
  }};
  return table;
}

std::optional<BeautifyGradient> BeautifyGradient::named(std::string_view name) {
  // Both sides go through the same key, so " moss " finds "Moss". The caller gets a copy of the
  // preset.
  std::string wanted = LowercaseMatch::key(Whitespace::trimmedSpaces(name));
  for (const auto& preset : presets())
    if (LowercaseMatch::key(preset.name) == wanted) return preset;
  return std::nullopt;
}

}  // namespace pictrove
