/*
 * Names two dynamic ranges and lists their text forms in EnumTraits; the using lines at the end
 * make toString and fromString reachable from the engine namespace too.
 */
#pragma once
#include <array>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove::engine {

enum class DynamicRange { sdr, hdr };

}  // namespace pictrove::engine

namespace pictrove {
template <>
struct EnumTraits<engine::DynamicRange> {
  static constexpr std::array cases{EnumCase{engine::DynamicRange::sdr, "sdr"},
                                    EnumCase{engine::DynamicRange::hdr, "hdr"}};
};
}  // namespace pictrove

namespace pictrove::engine {
using pictrove::fromString;
using pictrove::toString;
}  // namespace pictrove::engine
