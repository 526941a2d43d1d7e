/*
 * Stores the clean capture settings as a JSON object and reads them back.
 */
#include "Core/Capture/CleanCapturePreferences.h"

namespace pictrove {

Json CleanCapturePreferences::toJson() const {
  Json out = Json::object();
  json::put(out, "hideNotifications", hideNotifications);
  json::put(out, "hideDesktopIcons", hideDesktopIcons);
  json::put(out, "menuBar", menuBar);
  return out;
}

// Anything but an object gives none. Fields are read over a default-constructed value, and their
// keys must stay the same as those in toJson().
std::optional<CleanCapturePreferences> CleanCapturePreferences::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  CleanCapturePreferences out;
  json::field(v, "hideNotifications", out.hideNotifications);
  json::field(v, "hideDesktopIcons", out.hideDesktopIcons);
  json::field(v, "menuBar", out.menuBar);
  return out;
}

}  // namespace pictrove
