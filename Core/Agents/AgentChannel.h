#pragma once
// The entry point a request came through.
#include "Core/Base/EnumTable.h"

namespace pictrove {

enum class AgentChannel { commandLine, mcp };

template <>
struct EnumTraits<AgentChannel> {
  static constexpr std::array cases{EnumCase{AgentChannel::commandLine, "cli"}, EnumCase{AgentChannel::mcp, "mcp"}};
};

}  // namespace pictrove
