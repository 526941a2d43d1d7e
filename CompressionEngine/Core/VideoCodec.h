#pragma once
#include <array>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove::engine {

// The output video codec.
enum class VideoCodec { h264, hevc };

constexpr std::string_view title(VideoCodec codec) {
  return codec == VideoCodec::h264 ? "Most compatible (H.264)" : "Smaller file (HEVC)";
}

}  // namespace pictrove::engine

namespace pictrove {
template <>
struct EnumTraits<engine::VideoCodec> {
  static constexpr std::array cases{EnumCase{engine::VideoCodec::h264, "h264"},
                                    EnumCase{engine::VideoCodec::hevc, "hevc"}};
};
}  // namespace pictrove

namespace pictrove::engine {
// Found by argument-dependent lookup from the JSON coders.
using pictrove::fromString;
using pictrove::toString;
}  // namespace pictrove::engine
