#include "AgentShared/AgentLink.h"

namespace pictrove::AgentLink {

// The application does not publish a connection yet, so every request meets
// the answer for a missing one.
AgentWireResponse send(const std::vector<std::string>&, AgentChannel, const std::string&, const std::string&,
                       bool json) {
  return AgentWireResponse::failure(AgentExitCode::appNotRunning, "Pictrove isn't running. Open it, then try again.",
                                    json);
}

}  // namespace pictrove::AgentLink
