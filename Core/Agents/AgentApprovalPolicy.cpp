#include "Core/Agents/AgentApprovalPolicy.h"

#include <algorithm>

namespace pictrove::AgentApprovalPolicy {

AgentScope scope(const AgentAction& action, const std::optional<std::string>& windowApp) {
  if (const auto* shot = std::get_if<AgentAction::Shot>(&action.value)) {
    if (std::holds_alternative<AgentShotTarget::Window>(shot->target.value))
      return AgentScope::window(windowApp.value_or("Unknown app"));
    return AgentScope::screen();
  }
  if (std::holds_alternative<AgentAction::SameArea>(action.value)) return AgentScope::screen();
  if (std::holds_alternative<AgentAction::Record>(action.value)) return AgentScope::recording();
  if (std::holds_alternative<AgentAction::Last>(action.value) || std::holds_alternative<AgentAction::Search>(action.value))
    return AgentScope::library();
  return AgentScope::edits();
}

bool canRemember(const AgentCommand& command) {
  return command.redact && !std::holds_alternative<AgentAction::Record>(command.action.value);
}

bool isPreapproved(const AgentCommand& command, const std::string& client, const AgentScope& scope,
                   const std::vector<AgentRule>& rules) {
  return canRemember(command) && std::find(rules.begin(), rules.end(), AgentRule{client, scope}) != rules.end();
}

bool allows(AgentApprovalChoice choice) { return choice != AgentApprovalChoice::deny; }

std::vector<AgentRule> rules(std::vector<AgentRule> rules, AgentApprovalChoice choice, const AgentCommand& command,
                             const std::string& client, const AgentScope& scope) {
  AgentRule rule{client, scope};
  if (choice == AgentApprovalChoice::alwaysAllow && canRemember(command) &&
      std::find(rules.begin(), rules.end(), rule) == rules.end())
    rules.push_back(std::move(rule));
  return rules;
}

}  // namespace pictrove::AgentApprovalPolicy
