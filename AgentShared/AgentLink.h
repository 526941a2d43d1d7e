#pragma once
// The helpers' side of the agent link: one call sends one request to the
// running application and waits for its answer.
#include <string>
#include <vector>

#include "Core/Agents/AgentChannel.h"
#include "Core/Agents/AgentWireResponse.h"

namespace pictrove::AgentLink {

// Never throws: every failure on the way comes back as a failure response,
// worded as text or JSON by `json`.
AgentWireResponse send(const std::vector<std::string>& words, AgentChannel channel, const std::string& client,
                       const std::string& workingDirectory, bool json);

}  // namespace pictrove::AgentLink
