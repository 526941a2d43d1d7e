#include "Core/SendToAgent/TerminalScript.h"

#include "Core/SendToAgent/ShellQuote.h"

namespace pictrove::TerminalScript {

std::vector<std::string> arguments(std::string_view command, LinuxTerminal terminal) {
  // gnome-terminal takes the program after "--"; the others after "-e",
  // which with several arguments runs them as given.
  const char* execute = terminal == LinuxTerminal::gnomeTerminal ? "--" : "-e";
  return {std::string(toString(terminal)), execute, "/bin/sh", "-c", std::string(command)};
}

std::string command(std::string_view command, const std::optional<std::string>& folder) {
  if (!folder || folder->empty()) return std::string(command);
  return "cd " + ShellQuote::quote(*folder) + " && " + std::string(command);
}

}  // namespace pictrove::TerminalScript
