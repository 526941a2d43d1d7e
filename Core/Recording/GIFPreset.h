#pragma once
// Sizes and frame rates of an animated GIF made from a recording.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/EnumTable.h"
#include "Core/Base/Geometry.h"
#include "Core/Recording/OutputSize.h"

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

// `base` followed by a space and the raw value: "Recording medium".
std::string fileBaseName(GIFPreset preset, std::string_view base);
// Never larger than the source and never empty.
OutputSize outputSize(GIFPreset preset, Size source);
// The preset's rate, lowered to a usable source rate, within 1...50.
double frameRate(GIFPreset preset, std::optional<double> sourceFrameRate);
// "720 × 405, 15 fps"
std::string summary(GIFPreset preset, Size source, std::optional<double> sourceFrameRate);

}  // namespace pictrove
