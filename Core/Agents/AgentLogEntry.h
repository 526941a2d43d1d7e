#pragma once
// One line of the agents' request log.
#include <optional>
#include <string>

#include "Core/Agents/AgentLogOutcome.h"
#include "Core/Base/Date.h"
#include "Core/Base/Json.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

struct AgentLogEntry {
  Uuid id;
  Date date;
  std::string client;  // the normalised client name
  std::string action;  // the command's name
  std::string target;  // what the request touched
  std::optional<std::string> file;
  bool redacted = false;
  AgentLogOutcome outcome = AgentLogOutcome::done;

  friend bool operator==(const AgentLogEntry&, const AgentLogEntry&) = default;

  // Dates in whole seconds; "file" is left out when absent.
  Json toJson() const;
  // Every key but "file" is required.
  static std::optional<AgentLogEntry> fromJson(const Json& v);
};

}  // namespace pictrove
