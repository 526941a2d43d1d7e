/*
 * Converts a style to and from JSON and tells whether the finished image keeps clear pixels.
 * Reading starts from a default style and overwrites what the record holds, so a partial record
 * still gives a complete style.
 */
#include "Core/Beautify/BeautifyStyle.h"

namespace pictrove {

bool BeautifyStyle::hasTransparency() const {
  if (!background.isOpaque()) return true;
  // Rounded corners reaching the canvas edge leave clear pixels; with a fixed
  // size they fall on the background instead.
  return padding == 0 && cornerRadius > 0 && size.kind == BeautifySize::Kind::original;
}

Json BeautifyStyle::toJson() const {
  Json out = Json::object();
  json::put(out, "padding", padding);
  json::put(out, "background", background);
  json::put(out, "cornerRadius", cornerRadius);
  json::put(out, "shadow", shadow);
  json::put(out, "size", size);
  return out;
}

std::optional<BeautifyStyle> BeautifyStyle::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  BeautifyStyle style;
  // Read as 64-bit numbers so that a stored value too big for an int is clamped, not cut short.
  std::int64_t padding = style.padding, cornerRadius = style.cornerRadius, shadow = style.shadow;
  json::field(v, "padding", padding);
  json::field(v, "background", style.background);
  json::field(v, "cornerRadius", cornerRadius);
  json::field(v, "shadow", shadow);
  json::field(v, "size", style.size);
  // Assigning a field skips the constructor's clamping, so it is done here; a stored padding of
  // 5000 becomes 400.
  style.padding = paddingRange.clamp(padding);
  style.cornerRadius = cornerRange.clamp(cornerRadius);
  style.shadow = shadowRange.clamp(shadow);
  return style;
}

}  // namespace pictrove
