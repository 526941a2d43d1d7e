#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Beautify/BeautifyBackground.h"
#include "Core/Beautify/BeautifyColor.h"

namespace pictrove {

// A named two-colour gradient. The renderer draws the first preset where a
// wallpaper background has no desktop picture, so the table's order matters.
struct BeautifyGradient {
  std::string name;
  BeautifyColor start;
  BeautifyColor end;

  static const std::array<BeautifyGradient, 5>& presets();

  // The first preset whose name matches without letter case, spaces and tabs
  // around ignored.
  static std::optional<BeautifyGradient> named(std::string_view name);

  // The name is not carried into the background.
  BeautifyBackground background() const { return BeautifyBackground::gradient(start, end); }

  friend bool operator==(const BeautifyGradient&, const BeautifyGradient&) = default;
};

}  // namespace pictrove
