/*
 * Builds the fixed table of starter presets and converts presets to and from JSON. The table takes
 * its first two backgrounds from BeautifyGradient::presets() by index, so reordering the gradients
 * changes how these presets look. BeautifyPreferences starts with a copy of the table as its list.
 */
#include "Core/Beautify/BeautifyPreset.h"

#include "Core/Beautify/BeautifyGradient.h"

namespace pictrove {

const std::vector<BeautifyPreset>& BeautifyPreset::builtIn() {
  static const std::vector<BeautifyPreset> table = [] {
    const auto& gradients = BeautifyGradient::presets();
    // The parse result is dereferenced unchecked, so each text here must be a valid UUID.
    auto id = [](const char* text) { return *Uuid::parse(text); };
    return std::vector<BeautifyPreset>{
        {id("6F1C2A10-0000-4000-8000-000000000001"), "Meadow",
         BeautifyStyle(64, gradients[0].background(), 12, 24, BeautifySize::original())},
        {id("6F1C2A10-0000-4000-8000-000000000002"), "X post",
         BeautifyStyle(80, gradients[1].background(), 16, 32, BeautifySize::canvas(1600, 900))},
        {id("6F1C2A10-0000-4000-8000-000000000003"), "README",
         BeautifyStyle(32, BeautifyBackground::transparent(), 10, 16, BeautifySize::fixedWidth(1280))},
        {id("6F1C2A10-0000-4000-8000-000000000004"), "Wallpaper",
         BeautifyStyle(96, BeautifyBackground::wallpaper(), 12, 40, BeautifySize::original())},
    };
  }();
  return table;
}

Json BeautifyPreset::toJson() const {
  Json out = Json::object();
  json::put(out, "id", id);
  json::put(out, "name", name);
  json::put(out, "style", style);
  return out;
}

std::optional<BeautifyPreset> BeautifyPreset::fromJson(const Json& v) {
  BeautifyPreset preset;
  // Reading stops at the first key that fails, and the partly filled preset is dropped.
  if (!json::field(v, "id", preset.id) || !json::field(v, "name", preset.name) ||
      !json::field(v, "style", preset.style))
    return std::nullopt;
  return preset;
}

}  // namespace pictrove
