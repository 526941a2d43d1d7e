#pragma once
// One remembered allow-until-quit answer: a verified program and a scope.
#include <optional>
#include <string>

#include "Core/Agents/AgentScope.h"
#include "Core/Base/Json.h"

namespace pictrove {

struct AgentRule {
  std::string client;  // the verified identity of the program that asked
  AgentScope scope;

  // The client, a line feed and the scope's title.
  std::string id() const { return client + "\n" + scope.title(); }
  // "Claude: areas and displays".
  std::string title() const;

  friend bool operator==(const AgentRule&, const AgentRule&) = default;

  Json toJson() const;
  // Both keys are required.
  static std::optional<AgentRule> fromJson(const Json& v);
};

}  // namespace pictrove
