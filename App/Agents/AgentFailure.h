#pragma once
// Why an agent request could not be carried out: the code the agent gets and
// one complete sentence for it (and, through it, for the person).
#include <exception>
#include <string>

#include "Core/Agents/AgentExitCode.h"
#include "Core/Agents/AgentRefusal.h"

namespace pictrove {

struct AgentFailure : std::exception {
  AgentFailure(AgentExitCode code, std::string message) : code(code), message(std::move(message)) {}
  explicit AgentFailure(AgentRefusal::Kind kind)
      : AgentFailure(AgentRefusal::exitCode(kind), AgentRefusal::sentence(kind)) {}

  AgentExitCode code;
  std::string message;

  const char* what() const noexcept override { return message.c_str(); }
};

}  // namespace pictrove
