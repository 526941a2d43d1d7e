#pragma once
// Why a pack could not be handed to its destination, in one sentence.
#include <string>

namespace pictrove {

struct AgentError {
  enum class Kind { emptyCommand, terminalMissing, automationDenied, programMissing, script };

  Kind kind = Kind::script;
  // The destination's name, the terminal's title, the missing program or
  // the message itself.
  std::string value;

  static AgentError emptyCommand(std::string name) { return {Kind::emptyCommand, std::move(name)}; }
  static AgentError terminalMissing(std::string title) { return {Kind::terminalMissing, std::move(title)}; }
  static AgentError programMissing(std::string program) { return {Kind::programMissing, std::move(program)}; }
  static AgentError script(std::string message) { return {Kind::script, std::move(message)}; }

  std::string message() const;

  friend bool operator==(const AgentError&, const AgentError&) = default;
};

}  // namespace pictrove
