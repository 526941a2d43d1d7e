/*
 * Defines the three bubble sizes, with a text name, a display title and a side length for each. A
 * new size needs an entry in the table and a case in both switches.
 */
#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

enum class CameraBubbleSize { small, medium, large };

template <>
struct EnumTraits<CameraBubbleSize> {
  static constexpr std::array cases{EnumCase{CameraBubbleSize::small, "small"},
                                    EnumCase{CameraBubbleSize::medium, "medium"},
                                    EnumCase{CameraBubbleSize::large, "large"}};
};

constexpr std::string_view title(CameraBubbleSize size) {
  switch (size) {
    case CameraBubbleSize::small: return "Small";
    case CameraBubbleSize::medium: return "Medium";
    case CameraBubbleSize::large: return "Large";
  }
  // Reached only by a value outside the enum, which gets an empty title.
  return {};
}

// Side of the bubble in points before the area's limits apply.
constexpr double points(CameraBubbleSize size) {
  switch (size) {
    case CameraBubbleSize::small: return 120;
    case CameraBubbleSize::medium: return 180;
    case CameraBubbleSize::large: return 240;
  }
  // A value outside the enum counts as medium.
  return 180;
}

}  // namespace pictrove
