#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Json.h"

namespace pictrove {

struct BeautifySizePreset;

// The size of a beautified image. Stored and typed as its text form (`textForm()`):
// "1600x900", "1280w" or "original", or a preset's alias.
struct BeautifySize {
  enum class Kind { canvas, width, original };

  Kind kind = Kind::original;
  int width = 0;   // canvas and width
  int height = 0;  // canvas only

  static BeautifySize canvas(int width, int height) { return {Kind::canvas, width, height}; }
  static BeautifySize fixedWidth(int width) { return {Kind::width, width, 0}; }
  static BeautifySize original() { return {Kind::original, 0, 0}; }

  static constexpr int maximumSide = 8192;
  // The rule every side typed in a size must meet.
  static constexpr bool allows(long long side) { return side >= 16 && side <= maximumSide; }

  static const std::array<BeautifySizePreset, 5>& presets();

  // Nothing when the text is no size; the caller words the complaint.
  static std::optional<BeautifySize> fromSpec(std::string_view text);
  std::string textForm() const;
  std::string title() const;

  // Sides a case does not use take no part.
  friend bool operator==(const BeautifySize& a, const BeautifySize& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::canvas: return a.width == b.width && a.height == b.height;
      case Kind::width: return a.width == b.width;
      case Kind::original: return true;
    }
    return true;
  }

  Json toJson() const { return textForm(); }
  static std::optional<BeautifySize> fromJson(const Json& v);
};

// A size offered in pickers; the alias is the word size specs accept.
struct BeautifySizePreset {
  std::string_view name;
  std::string_view alias;
  BeautifySize size;
};

}  // namespace pictrove
