#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/SendToAgent/LinuxTerminal.h"
#include "Core/SendToAgent/ShellCommand.h"

namespace pictrove::TerminalScript {

// The argument list that opens a new window of `terminal` running the
// command. The terminal starts the shell itself with the script as one
// argument and each value as another, so the script is parsed by that one
// shell and the values by none.
std::vector<std::string> arguments(const ShellCommand& command, LinuxTerminal terminal);

// The command run in the folder: "cd <folder> && " before its line, the
// folder travelling as a value; unchanged for an absent or empty folder.
ShellCommand command(ShellCommand command, const std::optional<std::string>& folder);

}  // namespace pictrove::TerminalScript
