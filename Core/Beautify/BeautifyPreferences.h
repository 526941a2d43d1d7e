#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Core/Beautify/BeautifyNameError.h"
#include "Core/Beautify/BeautifyPreset.h"
#include "Core/Beautify/BeautifyStyle.h"
#include "Core/Base/Json.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

// The Beautify group of the settings record.
struct BeautifyPreferences {
  static constexpr int maximumNameLength = 60;

  bool enabled = false;
  std::vector<BeautifyPreset> presets = BeautifyPreset::builtIn();
  std::optional<Uuid> defaultPresetID;
  bool autoApply = false;

  // The preset with defaultPresetID, else the first one; none for an empty list.
  std::optional<BeautifyPreset> defaultPreset() const;
  // Spaces and tabs around the name are ignored, letter case too.
  std::optional<BeautifyPreset> preset(std::string_view name) const;

  // The trimmed name, or why it is refused.
  static std::variant<std::string, BeautifyNameError> validName(std::string_view name);

  // Replaces the style of the preset with a matching name (keeping its id and
  // spelling) or appends a new preset. A refused name changes nothing.
  std::variant<BeautifyPreset, BeautifyNameError> save(const BeautifyStyle& style, std::string_view name);
  // An unknown id does nothing; a name another preset has is refused.
  std::optional<BeautifyNameError> rename(const Uuid& id, std::string_view name);
  // Removes the preset (built-in ones too) and forgets it as the default.
  void remove(const Uuid& id);

  friend bool operator==(const BeautifyPreferences&, const BeautifyPreferences&) = default;

  Json toJson() const;
  static std::optional<BeautifyPreferences> fromJson(const Json& v);
};

}  // namespace pictrove
