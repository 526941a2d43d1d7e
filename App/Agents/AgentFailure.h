#pragma once
// Why an agent request could not be carried out: the code the agent gets and
// one complete sentence for it (and, through it, for the person).
#include <exception>
#include <optional>
#include <string>

#include "Core/Agents/AgentExitCode.h"
#include "Core/Agents/AgentRefusal.h"

namespace pictrove {

struct AgentFailure : std::exception {
  AgentFailure(AgentExitCode code, std::string message) : code(code), message(std::move(message)) {}
  explicit AgentFailure(AgentRefusal::Kind kind)
      : code(AgentRefusal::exitCode(kind)), message(AgentRefusal::sentence(kind)), kind(kind) {}

  AgentExitCode code;
  std::string message;
  // A fixed refusal, worded again for the channel that asked.
  std::optional<AgentRefusal::Kind> kind;

  const char* what() const noexcept override { return message.c_str(); }
};

}  // namespace pictrove
