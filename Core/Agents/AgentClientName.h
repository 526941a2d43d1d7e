#pragma once
// The short name the application records and shows for a requesting client.
#include <string>
#include <string_view>

#include "Core/Agents/AgentChannel.h"

namespace pictrove::AgentClientName {

// The client name every request of the command-line tool carries.
inline constexpr std::string_view commandLine = "cli";

// "cli" for the command line; for MCP "claude", "codex" or "cursor" when the
// name holds one of them, else the lower-cased name kept to letters, marks,
// digits, "-", "_", "." and spaces, trimmed, at most 40 characters, and
// "mcp client" when nothing usable is left.
std::string normalized(std::string_view name, AgentChannel channel);

// "CLI", "Claude", "Codex", "Cursor"; any other name as it is.
std::string displayName(std::string_view name);

}  // namespace pictrove::AgentClientName
