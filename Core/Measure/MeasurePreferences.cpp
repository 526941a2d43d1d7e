/*
 * Writes the settings as a JSON object and reads them back; the key names must stay the same in
 * both methods.
 */
#include "Core/Measure/MeasurePreferences.h"

namespace pictrove {

Json MeasurePreferences::toJson() const {
  Json out = Json::object();
  json::put(out, "pixelRuler", pixelRuler);
  json::put(out, "rulerCopyUnit", rulerCopyUnit);
  json::put(out, "colorPicker", colorPicker);
  json::put(out, "colorFormat", colorFormat);
  return out;
}

std::optional<MeasurePreferences> MeasurePreferences::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  // Starts from the header's defaults, which the calls below may replace one by one.
  MeasurePreferences prefs;
  json::field(v, "pixelRuler", prefs.pixelRuler);
  json::field(v, "rulerCopyUnit", prefs.rulerCopyUnit);
  json::field(v, "colorPicker", prefs.colorPicker);
  json::field(v, "colorFormat", prefs.colorFormat);
  return prefs;
}

}  // namespace pictrove
