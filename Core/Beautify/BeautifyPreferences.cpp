/*
 * Keeps the list of presets and finds, saves, renames and removes its entries. Names are compared
 * through LowercaseMatch keys. Both save and rename pass the name through validName first and then
 * look for another preset with the same key, which save overwrites and rename refuses. Records
 * read by fromJson don't go through those checks.
 */
#include "Core/Beautify/BeautifyPreferences.h"

#include <algorithm>

#include "Core/Base/LowercaseMatch.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"

namespace pictrove {

std::optional<BeautifyPreset> BeautifyPreferences::defaultPreset() const {
  // An id that matches no preset is not an error; the search falls through to the first preset.
  if (defaultPresetID) {
    for (const auto& p : presets)
      if (p.id == *defaultPresetID) return p;
  }
  if (presets.empty()) return std::nullopt;
  return presets.front();
}

std::optional<BeautifyPreset> BeautifyPreferences::preset(std::string_view name) const {
  std::string wanted = LowercaseMatch::key(Whitespace::trimmedSpaces(name));
  for (const auto& p : presets)
    if (LowercaseMatch::key(p.name) == wanted) return p;
  return std::nullopt;
}

std::variant<std::string, BeautifyNameError> BeautifyPreferences::validName(std::string_view name) {
  std::string trimmed = Unicode::trimmed(name);
  if (trimmed.empty()) return BeautifyNameError::empty();
  // The limit counts graphemes, not bytes, so a letter with a combining accent counts once;
  // exactly 60 still passes.
  if (Unicode::graphemeCount(trimmed) > static_cast<std::size_t>(maximumNameLength))
    return BeautifyNameError::tooLong(maximumNameLength);
  return trimmed;
}

std::variant<BeautifyPreset, BeautifyNameError> BeautifyPreferences::save(const BeautifyStyle& style,
                                                                          std::string_view name) {
  auto valid = validName(name);
  if (auto* error = std::get_if<BeautifyNameError>(&valid)) return *error;
  const std::string& trimmed = std::get<std::string>(valid);
  std::string wanted = LowercaseMatch::key(trimmed);
  for (auto& p : presets) {
    if (LowercaseMatch::key(p.name) == wanted) {
      p.style = style;
      return p;
    }
  }
  presets.push_back({Uuid::random(), trimmed, style});
  return presets.back();
}

std::optional<BeautifyNameError> BeautifyPreferences::rename(const Uuid& id, std::string_view name) {
  auto valid = validName(name);
  if (auto* error = std::get_if<BeautifyNameError>(&valid)) return *error;
  const std::string& trimmed = std::get<std::string>(valid);
  auto target = std::find_if(presets.begin(), presets.end(), [&](const BeautifyPreset& p) { return p.id == id; });
  // The name was checked first, so a bad name is reported even for an unknown id.
  if (target == presets.end()) return std::nullopt;
  std::string wanted = LowercaseMatch::key(trimmed);
  // Skipping the preset itself lets a rename change just the letter case, as from "Meadow" to
  // "meadow".
  for (const auto& p : presets)
    if (p.id != id && LowercaseMatch::key(p.name) == wanted) return BeautifyNameError::taken(trimmed);
  target->name = trimmed;
  return std::nullopt;
}

void BeautifyPreferences::remove(const Uuid& id) {
  std::erase_if(presets, [&](const BeautifyPreset& p) { return p.id == id; });
  // An unset default equals no id, so this clears just a default that names the removed preset.
  if (defaultPresetID == id) defaultPresetID.reset();
}

Json BeautifyPreferences::toJson() const {
  Json out = Json::object();
  json::put(out, "enabled", enabled);
  json::put(out, "presets", presets);
  json::put(out, "defaultPresetID", defaultPresetID);
  json::put(out, "autoApply", autoApply);
  return out;
}

std::optional<BeautifyPreferences> BeautifyPreferences::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  BeautifyPreferences prefs;
  // The results are ignored, so a key that can't be read does not refuse the whole record.
  json::field(v, "enabled", prefs.enabled);
  json::field(v, "presets", prefs.presets);
  json::field(v, "defaultPresetID", prefs.defaultPresetID);
  json::field(v, "autoApply", prefs.autoApply);
  return prefs;
}

}  // namespace pictrove
