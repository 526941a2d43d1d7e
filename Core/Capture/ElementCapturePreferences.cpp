#include "Core/Capture/ElementCapturePreferences.h"

#include "Core/Base/Rounding.h"

namespace pictrove {

Json ElementCapturePreferences::toJson() const {
  Json out = Json::object();
  json::put(out, "enabled", enabled);
  json::put(out, "padding", padding);
  return out;
}

std::optional<ElementCapturePreferences> ElementCapturePreferences::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  ElementCapturePreferences out;
  json::field(v, "enabled", out.enabled);
  // Read wide so that a huge stored number still clamps to the maximum.
  std::int64_t padding = out.padding;
  if (json::field(v, "padding", padding)) out.padding = static_cast<int>(Rounding::clamped(padding, 0, maximumPadding));
  return out;
}

}  // namespace pictrove
