#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/SendToAgent/LinuxTerminal.h"

namespace pictrove::TerminalScript {

// The argument list that opens a new window of `terminal` running the
// command line. The terminal starts the shell itself with the line as one
// argument, so the line is parsed by that one shell and by nothing else.
std::vector<std::string> arguments(std::string_view command, LinuxTerminal terminal);

// The command prefixed with "cd <quoted folder> && "; unchanged for an absent
// or empty folder.
std::string command(std::string_view command, const std::optional<std::string>& folder);

}  // namespace pictrove::TerminalScript
