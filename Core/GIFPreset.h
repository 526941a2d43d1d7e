#pragma once
// Sizes and frame rates of an animated GIF made from a recording.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/EnumTable.h"
#include "Core/Geometry.h"

namespace pictrove {

enum class GIFPreset { small, medium, large };

template <>
struct EnumTraits<GIFPreset> {
  static constexpr std::array cases{EnumCase{GIFPreset::small, "small"}, EnumCase{GIFPreset::medium, "medium"},
                                    EnumCase{GIFPreset::large, "large"}};
};

std::string_view title(GIFPreset preset);
// The longest side of the GIF, in the source's units.
std::int64_t longSide(GIFPreset preset);
// The preset's own frame rate, frames per second.
double frameRate(GIFPreset preset);

}  // namespace pictrove
