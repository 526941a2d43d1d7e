#pragma once
// The application's end of the agent link, as the agents service sees it: a
// server that hands each accepted request to one handler and writes back the
// answer the handler gives.
#include <functional>
#include <optional>
#include <string>

#include "Core/Agents/AgentCaller.h"
#include "Core/Agents/AgentWireRequest.h"
#include "Core/Agents/AgentWireResponse.h"

namespace pictrove {

// Called on the main thread once per accepted request, with the verified
// caller when its announcement matched. `reply` is called exactly once,
// possibly later (after an approval alert, say), on the main thread.
using AgentRequestHandler = std::function<void(const AgentWireRequest& request,
                                               const std::optional<AgentCaller>& caller,
                                               std::function<void(AgentWireResponse)> reply)>;

class AgentLinkServer {
 public:
  virtual ~AgentLinkServer() = default;
  // Installed once, before the first start.
  virtual void setHandler(AgentRequestHandler handler) = 0;
  // Starting while running and stopping while stopped do nothing.
  virtual void start() = 0;
  virtual void stop() = 0;
  // Why the link is not running: empty while it runs and before a failed start.
  virtual std::optional<std::string> problem() const = 0;
};

}  // namespace pictrove
