#pragma once
#include <cstdint>
#include <optional>

#include "Core/Beautify/BeautifyBackground.h"
#include "Core/Beautify/BeautifyColor.h"
#include "Core/Beautify/BeautifySize.h"
#include "Core/Base/Json.h"

namespace pictrove {

// One complete beautify look. The defaults are the fallbacks a stored style
// takes key by key.
struct BeautifyStyle {
  struct Range {
    int lower;
    int upper;
    constexpr int clamp(std::int64_t v) const {
      return v < lower ? lower : (v > upper ? upper : static_cast<int>(v));
    }
  };
  static constexpr Range paddingRange{0, 400};
  static constexpr Range cornerRange{0, 200};
  static constexpr Range shadowRange{0, 100};

  int padding = 64;
  // The first gradient preset, "Meadow".
  BeautifyBackground background =
      BeautifyBackground::gradient(BeautifyColor::rgb(0xEDF2E5), BeautifyColor::rgb(0xB5D39B));
  int cornerRadius = 12;
  int shadow = 24;
  BeautifySize size = BeautifySize::original();

  BeautifyStyle() = default;
  // Clamps the three numbers into their ranges; assigning a field does not.
  BeautifyStyle(int padding, BeautifyBackground background, int cornerRadius, int shadow, BeautifySize size)
      : padding(paddingRange.clamp(padding)),
        background(background),
        cornerRadius(cornerRange.clamp(cornerRadius)),
        shadow(shadowRange.clamp(shadow)),
        size(size) {}

  // Whether the finished image keeps clear pixels.
  bool hasTransparency() const;

  friend bool operator==(const BeautifyStyle&, const BeautifyStyle&) = default;

  Json toJson() const;
  static std::optional<BeautifyStyle> fromJson(const Json& v);
};

}  // namespace pictrove
