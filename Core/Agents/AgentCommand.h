#pragma once
// A parsed agent request.
#include <optional>
#include <string>
#include <variant>

#include "Core/Agents/AgentAction.h"

namespace pictrove {

struct AgentCommand {
  AgentCommand() = default;
  AgentCommand(AgentAction action, std::optional<std::string> out = std::nullopt, bool redact = true,
               bool json = false)
      : action(std::move(action)), out(std::move(out)), redact(redact), json(json) {}

  AgentAction action;
  // An absolute file path, or an absolute folder path ending in "/"; absent
  // for the default place.
  std::optional<std::string> out;
  bool redact = true;  // false only with --no-redact
  bool json = false;

  // Recordings cannot hide anything, whatever `redact` says.
  bool isRedacted() const { return redact && !std::holds_alternative<AgentAction::Record>(action.value); }

  friend bool operator==(const AgentCommand&, const AgentCommand&) = default;
};

}  // namespace pictrove
