#pragma once
// Asks the person whether an agent request may run.
#include <functional>

#include "Core/Agents/AgentApprovalChoice.h"
#include "Core/Agents/AgentApprovalPrompt.h"

namespace pictrove {

class AgentApprover {
 public:
  virtual ~AgentApprover() = default;
  // `done` is called exactly once, on the main thread, when the person
  // answered or the question timed out (a deny).
  virtual void ask(const AgentApprovalPrompt& prompt, std::function<void(AgentApprovalChoice)> done) = 0;
};

}  // namespace pictrove
