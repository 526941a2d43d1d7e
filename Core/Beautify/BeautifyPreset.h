#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Core/Beautify/BeautifyStyle.h"
#include "Core/Base/Json.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

// A named beautify style with a stable identity.
struct BeautifyPreset {
  Uuid id;
  std::string name;
  BeautifyStyle style;

  // "Meadow", "X post", "README" and "Wallpaper", with fixed identities.
  static const std::vector<BeautifyPreset>& builtIn();

  friend bool operator==(const BeautifyPreset&, const BeautifyPreset&) = default;

  Json toJson() const;
  // All three keys are required; inside the style each key falls back alone.
  static std::optional<BeautifyPreset> fromJson(const Json& v);
};

}  // namespace pictrove
