// Lines given to the MCP server, one message or batch per line; tool calls
// reach a stand-in link that answers like a closed application.
#include "Core/Agents/AgentExitCode.h"
#include "Helpers/MCP/McpServer.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  McpServer::Environment environment;
  environment.home = "/home/someone";
  environment.link = [](const std::vector<std::string>&, AgentChannel, const std::string&, const std::string&,
                        bool json) {
    return AgentWireResponse::failure(AgentExitCode::appNotRunning, "Pictrove isn't running. Open it, then try again.",
                                      json);
  };
  environment.run = [](std::function<void()> job) {
    job();
    return true;
  };
  environment.write = [](const std::string&) {};
  McpServer server(std::move(environment));
  for (const auto& line : fuzz::pieces(fuzz::text(data, size), '\n')) server.receive(line);
  return 0;
}
