/*
 * Converts the bubble's settings to and from a JSON object. Both directions use the same five
 * keys, so a key renamed in one must be renamed in the other.
 */
#include "Core/Recording/CameraBubbleSettings.h"

namespace pictrove {

Json CameraBubbleSettings::toJson() const {
  Json o = Json::object();
  json::put(o, "enabled", enabled);
  json::put(o, "shape", shape);
  json::put(o, "size", size);
  json::put(o, "corner", corner);
  json::put(o, "deviceID", deviceID);
  return o;
}

std::optional<CameraBubbleSettings> CameraBubbleSettings::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  // Starts from the member defaults, so each field has a value before its key is looked up.
  CameraBubbleSettings s;
  json::field(v, "enabled", s.enabled);
  json::field(v, "shape", s.shape);
  json::field(v, "size", s.size);
  json::field(v, "corner", s.corner);
  json::field(v, "deviceID", s.deviceID);
  return s;
}

}  // namespace pictrove
