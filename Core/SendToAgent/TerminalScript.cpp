#include "Core/SendToAgent/TerminalScript.h"

#include "Core/Base/FilePath.h"

namespace pictrove::TerminalScript {

std::vector<std::string> arguments(const ShellCommand& command, LinuxTerminal terminal) {
  // gnome-terminal takes the program after "--"; the others after "-e",
  // which with several arguments runs them as given.
  const char* execute = terminal == LinuxTerminal::gnomeTerminal ? "--" : "-e";
  std::vector<std::string> out{std::string(toString(terminal)), execute};
  for (std::string& argument : command.arguments("/bin/sh")) out.push_back(std::move(argument));
  return out;
}

ShellCommand command(ShellCommand command, const std::optional<std::string>& folder) {
  if (!folder || folder->empty()) return command;
  command.set("PICTROVE_WORKING_FOLDER", FilePath::notAnOption(*folder));
  command.line = "cd \"${PICTROVE_WORKING_FOLDER}\" && " + command.line;
  return command;
}

}  // namespace pictrove::TerminalScript
