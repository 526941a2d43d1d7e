/*
 * Defines which displays a full-screen capture covers, with a raw text and a title for each
 * choice.
 */
#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// Which displays a full-screen capture takes.
enum class FullScreenScope { pointerDisplay, allDisplays };

template <>
struct EnumTraits<FullScreenScope> {
  static constexpr std::array cases{EnumCase{FullScreenScope::pointerDisplay, "pointerDisplay"},
                                    EnumCase{FullScreenScope::allDisplays, "allDisplays"}};
};

// Whatever is not pointerDisplay gets the second title, so a third enumerator would need its own
// branch.
constexpr std::string_view title(FullScreenScope scope) {
  return scope == FullScreenScope::pointerDisplay ? "Display with the pointer" : "All displays, one file each";
}

}  // namespace pictrove
