#pragma once
// The MCP face of the agent request language: fourteen tools, and the check
// of one call before anything is sent.
#include <string>
#include <string_view>
#include <vector>

#include "Core/Agents/AgentRequestSender.h"
#include "Core/Agents/AgentTool.h"
#include "Core/Agents/AgentToolValue.h"
#include "Core/Agents/AgentWireResponse.h"

namespace pictrove::AgentToolCatalog {

const std::vector<AgentTool>& tools();

// Whether the desktop can serve the tool, so that it is listed: a Wayland
// desktop doesn't tell other programs which windows are open, so a window
// can't be captured by name there.
bool serves(const AgentTool& tool, bool waylandDesktop);

// The MCP server's instructions to its clients.
extern const std::string_view instructions;

// Builds the call's words, checks them with the request language (working
// directory "/", the user's `home`) and sends them. Any problem before sending
// is answered at once with code 2 and the JSON error object.
AgentWireResponse call(std::string_view name, const AgentToolValue::Object& arguments, AgentRequestSender& sender,
                       std::string_view home);

}  // namespace pictrove::AgentToolCatalog
