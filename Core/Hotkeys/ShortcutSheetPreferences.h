#pragma once
#include <optional>

#include "Core/Base/Json.h"

namespace pictrove {

// Whether the shortcut cheat sheet opens while a trigger combination is held.
struct ShortcutSheetPreferences {
  bool showWhileHolding = false;

  friend bool operator==(const ShortcutSheetPreferences&, const ShortcutSheetPreferences&) = default;

  Json toJson() const { return Json{{"showWhileHolding", showWhileHolding}}; }
  static std::optional<ShortcutSheetPreferences> fromJson(const Json& v) {
    if (!v.is_object()) return std::nullopt;
    ShortcutSheetPreferences p;
    json::field(v, "showWhileHolding", p.showWhileHolding);
    return p;
  }
};

}  // namespace pictrove
