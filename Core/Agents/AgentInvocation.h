#pragma once
// What the words of a request parse into: a command for the application, or
// a help text to print without sending anything.
#include <string>
#include <variant>

#include "Core/Agents/AgentCommand.h"

namespace pictrove {

struct AgentInvocation {
  struct Help {
    std::string text;
    friend bool operator==(const Help&, const Help&) = default;
  };

  std::variant<AgentCommand, Help> value;

  const AgentCommand* command() const { return std::get_if<AgentCommand>(&value); }
  const Help* help() const { return std::get_if<Help>(&value); }

  friend bool operator==(const AgentInvocation&, const AgentInvocation&) = default;
};

}  // namespace pictrove
