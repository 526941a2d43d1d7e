#pragma once
// One MCP tool: what clients are shown, and how a call becomes request words.
#include <string>
#include <vector>

#include "Core/Agents/AgentJSON.h"
#include "Core/Agents/AgentToolArgument.h"
#include "Core/Agents/AgentToolValue.h"

namespace pictrove {

struct AgentTool {
  std::string name;
  std::string title;
  std::string description;
  bool readOnly = false;
  std::vector<AgentToolArgument> arguments;  // in schema order
  // Builds the command words from arguments that passed the checks; throws
  // AgentUsageError.
  std::vector<std::string> (*command)(const AgentToolValue::Object&) = nullptr;

  AgentJSON inputSchema() const;

  // Checks the call's arguments and builds its words with the options --out,
  // --no-redact and --json before any "--". Throws AgentUsageError.
  std::vector<std::string> commandLine(const AgentToolValue::Object& arguments) const;
};

}  // namespace pictrove
