#pragma once
// Which answers may be remembered until the application quits, and when a
// remembered answer covers a new request.
#include <optional>
#include <string>
#include <vector>

#include "Core/Agents/AgentApprovalChoice.h"
#include "Core/Agents/AgentCaller.h"
#include "Core/Agents/AgentCommand.h"
#include "Core/Agents/AgentRule.h"
#include "Core/Agents/AgentScope.h"

namespace pictrove::AgentApprovalPolicy {

// `windowApp` is the app of the window a window shot will capture, when known.
AgentScope scope(const AgentAction& action, const std::optional<std::string>& windowApp);

// Never a recording, never a request that keeps sensitive info visible.
bool canRemember(const AgentCommand& command);

// Whether an answer may be remembered for the caller at all: only for one
// whose executable is known and that runs nothing its name doesn't tell.
bool mayRemember(const AgentCaller& caller);

// Only a rule given to this very process, running the same file, covers it,
// and none covers a caller that may not be remembered.
bool isPreapproved(const AgentCommand& command, const AgentCaller& caller, const AgentScope& scope,
                   const std::vector<AgentRule>& rules);

bool allows(AgentApprovalChoice choice);

// The rules to keep after the person answered: an "always" answer that may be
// remembered adds its rule once; nothing ever removes one.
std::vector<AgentRule> rules(std::vector<AgentRule> rules, AgentApprovalChoice choice, const AgentCommand& command,
                             const AgentCaller& caller, const AgentScope& scope);

}  // namespace pictrove::AgentApprovalPolicy
