/*
 * Words a remembered permission for display and converts it to and from JSON, rejecting a record
 * only when its client or scope can't be read.
 */
#include "Core/Agents/AgentRule.h"

#include "Core/Agents/AgentClientName.h"

namespace pictrove {

std::string AgentRule::title() const { return AgentClientName::displayName(client) + ": " + scope.title(); }

Json AgentRule::toJson() const {
  Json object = Json::object();
  json::put(object, "client", client);
  json::put(object, "scope", scope);
  json::put(object, "processID", processID);
  json::put(object, "startTime", startTime);
  json::put(object, "executable", executable);
  return object;
}

std::optional<AgentRule> AgentRule::fromJson(const Json& v) {
  AgentRule rule;
  if (!json::field(v, "client", rule.client) || !json::field(v, "scope", rule.scope)) return std::nullopt;
  // These three results are ignored, so a record lacking them still loads, with 0 for the numbers
  // and no executable.
  json::field(v, "processID", rule.processID);
  json::field(v, "startTime", rule.startTime);
  json::field(v, "executable", rule.executable);
  return rule;
}

}  // namespace pictrove
