#pragma once
#include <array>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove::engine {

// Aim at a size limit or at a quality.
enum class GoalMode { size, quality };

constexpr std::string_view title(GoalMode mode) { return mode == GoalMode::size ? "Size limit" : "Quality"; }

}  // namespace pictrove::engine

namespace pictrove {
template <>
struct EnumTraits<engine::GoalMode> {
  static constexpr std::array cases{EnumCase{engine::GoalMode::size, "size"},
                                    EnumCase{engine::GoalMode::quality, "quality"}};
};
}  // namespace pictrove

namespace pictrove::engine {
using pictrove::fromString;
using pictrove::toString;
}  // namespace pictrove::engine
