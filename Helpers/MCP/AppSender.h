#pragma once
// Sends the words of one tool call to the application on the MCP channel,
// under the client's name, from the home folder, asking for JSON.
#include <functional>
#include <string>
#include <vector>

#include "Core/Agents/AgentChannel.h"
#include "Core/Agents/AgentRequestSender.h"
#include "Helpers/MCP/ClientName.h"

namespace pictrove {

class AppSender : public AgentRequestSender {
 public:
  // The link's send, replaceable in tests.
  using Link = std::function<AgentWireResponse(const std::vector<std::string>& words, AgentChannel channel,
                                               const std::string& client, const std::string& workingDirectory,
                                               bool json)>;

  AppSender(const ClientName& client, std::string home, Link link)
      : client_(client), home_(std::move(home)), link_(std::move(link)) {}

  AgentWireResponse send(const std::vector<std::string>& words) override {
    return link_(words, AgentChannel::mcp, client_.name(), home_, true);
  }

 private:
  const ClientName& client_;
  std::string home_;
  Link link_;
};

}  // namespace pictrove
