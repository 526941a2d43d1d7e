#pragma once
#include "Core/Base/EnumTable.h"

namespace pictrove {

// `destinations`: the palette shows the row once per Send to Agent destination.
enum class ActionExpansion { destinations };

template <>
struct EnumTraits<ActionExpansion> {
  static constexpr std::array cases{EnumCase{ActionExpansion::destinations, "destinations"}};
};

}  // namespace pictrove
