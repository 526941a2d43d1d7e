#pragma once
// One remembered allow-until-quit answer: a verified program, as the process
// it ran as and the file it ran, and a scope. It ends with that process.
#include <cstdint>
#include <optional>
#include <string>

#include "Core/Agents/AgentProgramFile.h"
#include "Core/Agents/AgentScope.h"
#include "Core/Base/Json.h"

namespace pictrove {

struct AgentRule {
  std::string client;  // the verified identity of the program that asked
  AgentScope scope;
  std::int64_t processID = 0;  // the process it was given to
  std::int64_t startTime = 0;  // and when that process started
  // The executable that process ran; a rule without it covers no caller.
  std::optional<AgentProgramFile> executable;

  // The client, its process and the scope's title, a line feed between each.
  std::string id() const { return client + "\n" + std::to_string(processID) + "\n" + scope.title(); }
  // "Claude: areas and displays".
  std::string title() const;

  friend bool operator==(const AgentRule&, const AgentRule&) = default;

  Json toJson() const;
  // The client and the scope are required; a rule without its process or
  // its executable (as older ones are) covers no caller.
  static std::optional<AgentRule> fromJson(const Json& v);
};

}  // namespace pictrove
