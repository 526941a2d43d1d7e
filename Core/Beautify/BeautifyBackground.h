#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Beautify/BeautifyColor.h"
#include "Core/Base/Json.h"

namespace pictrove {

// What fills the canvas around the image. Stored and typed as its text form (`textForm()`):
// "#RRGGBB", "gradient:#RRGGBB,#RRGGBB", "transparent" or "wallpaper".
struct BeautifyBackground {
  enum class Kind { solid, gradient, transparent, wallpaper };

  Kind kind = Kind::transparent;
  BeautifyColor start;  // the solid colour, or the gradient's first colour
  BeautifyColor end;    // the gradient's last colour

  static BeautifyBackground solid(BeautifyColor color) { return {Kind::solid, color, {}}; }
  static BeautifyBackground gradient(BeautifyColor start, BeautifyColor end) { return {Kind::gradient, start, end}; }
  static BeautifyBackground transparent() { return {Kind::transparent, {}, {}}; }
  static BeautifyBackground wallpaper() { return {Kind::wallpaper, {}, {}}; }

  struct SolidPreset {
    std::string_view name;
    BeautifyColor color;
  };
  static const std::array<SolidPreset, 5>& solidPresets();

  // Nothing when the text is no background; the caller words the complaint.
  static std::optional<BeautifyBackground> fromSpec(std::string_view text);
  std::string textForm() const;

  bool isOpaque() const;

  // Colours a case does not use take no part.
  friend bool operator==(const BeautifyBackground& a, const BeautifyBackground& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::solid: return a.start == b.start;
      case Kind::gradient: return a.start == b.start && a.end == b.end;
      case Kind::transparent:
      case Kind::wallpaper: return true;
    }
    return true;
  }

  Json toJson() const { return textForm(); }
  static std::optional<BeautifyBackground> fromJson(const Json& v);
};

}  // namespace pictrove
