/*
 * Converts the capture mode settings to and from a JSON object, starting from the defaults when
 * reading.
 */
#include "Core/Settings/CaptureModePreferences.h"

#include "Core/Capture/SelfTimer.h"

namespace pictrove {

Json CaptureModePreferences::toJson() const {
  Json out = Json::object();
  json::put(out, "scrolling", scrolling);
  json::put(out, "selfTimer", selfTimer);
  json::put(out, "captureText", captureText);
  json::put(out, "captureBar", captureBar);
  return out;
}

std::optional<CaptureModePreferences> CaptureModePreferences::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  CaptureModePreferences out;
  json::field(v, "scrolling", out.scrolling);
  std::int64_t seconds = 0;
  // The stored number goes through a 64-bit local and SelfTimer::normalized, so selfTimer is not
  // set from the raw value.
  if (json::field(v, "selfTimer", seconds)) out.selfTimer = SelfTimer::normalized(seconds);
  json::field(v, "captureText", out.captureText);
  json::field(v, "captureBar", out.captureBar);
  return out;
}

}  // namespace pictrove
