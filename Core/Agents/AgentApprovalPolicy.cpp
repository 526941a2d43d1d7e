/*
 * Sorts a request into a scope, tells whether a remembered rule covers it, and returns the rules
 * to keep after an answer. No state is held here: the caller passes the rules in and stores the
 * list that comes back. isPreapproved and rules build their rule through the same helper and apply
 * the same two tests, so a stored rule and a later lookup agree field by field.
 */
#include "Core/Agents/AgentApprovalPolicy.h"

#include <algorithm>

namespace pictrove::AgentApprovalPolicy {

AgentScope scope(const AgentAction& action, const std::optional<std::string>& windowApp) {
  if (const auto* shot = std::get_if<AgentAction::Shot>(&action.value)) {
    if (std::holds_alternative<AgentShotTarget::Window>(shot->target.value))
      return AgentScope::window(windowApp.value_or("Unknown app"));
    // Area and whole-display shots share the screen scope.
    return AgentScope::screen();
  }
  if (std::holds_alternative<AgentAction::SameArea>(action.value)) return AgentScope::screen();
  if (std::holds_alternative<AgentAction::Record>(action.value)) return AgentScope::recording();
  if (std::holds_alternative<AgentAction::Last>(action.value) || std::holds_alternative<AgentAction::Search>(action.value))
    return AgentScope::library();
  // What remains is Edit and Pair; a new kind of action would land here too unless it gets a line
  // above.
  return AgentScope::edits();
}

bool canRemember(const AgentCommand& command) {
  return command.redact && !std::holds_alternative<AgentAction::Record>(command.action.value);
}

bool mayRemember(const AgentCaller& caller) { return caller.mayBeRemembered && caller.executable.has_value(); }

namespace {

// The process id and start time are part of the rule, so a program that quits and starts again no
// longer equals its old rule.
AgentRule ruleFor(const AgentCaller& caller, const AgentScope& scope) {
  return {caller.name, scope, caller.processID, caller.startTime, caller.executable};
}

}  // namespace

bool isPreapproved(const AgentCommand& command, const AgentCaller& caller, const AgentScope& scope,
                   const std::vector<AgentRule>& rules) {
  // Both tests run again at lookup, so a rule in the list can't cover a recording or an unredacted
  // request.
  return canRemember(command) && mayRemember(caller) &&
         std::find(rules.begin(), rules.end(), ruleFor(caller, scope)) != rules.end();
}

bool allows(AgentApprovalChoice choice) { return choice != AgentApprovalChoice::deny; }

std::vector<AgentRule> rules(std::vector<AgentRule> rules, AgentApprovalChoice choice, const AgentCommand& command,
                             const AgentCaller& caller, const AgentScope& scope) {
  // The list is the function's own copy; allowOnce and deny hand it back unchanged.
  AgentRule rule = ruleFor(caller, scope);
  if (choice == AgentApprovalChoice::alwaysAllow && canRemember(command) && mayRemember(caller) &&
      std::find(rules.begin(), rules.end(), rule) == rules.end())
    rules.push_back(std::move(rule));
  return rules;
}

}  // namespace pictrove::AgentApprovalPolicy
