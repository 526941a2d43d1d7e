/*
 * Derives an engine id and a consent flag from older preferences: a known saved tool name first,
 * then the first installed agent, then the first table row.
 */
#include "Core/AI/AIEngineMigration.h"

#include <array>

namespace pictrove::AIEngineMigration {

namespace {

struct Agent {
  std::string_view program;
  std::string_view engine;
};

// The order decides which installed agent wins.
constexpr std::array<Agent, 3> agents{{
    {"claude", "cli.claudeCode"},
    {"codex", "cli.codex"},
    {"gemini", "cli.geminiCLI"},
}};

}  // namespace

Choice engine(const AIPreferences& preferences, const std::function<bool(std::string_view)>& isInstalled) {
  if (!preferences.askAI && !preferences.legacyCommandLineNames)
    return {preferences.smartNames ? "apple" : "off", false};
  if (preferences.legacyCommandLineTool)
    for (const Agent& agent : agents)
      if (*preferences.legacyCommandLineTool == agent.program) return {std::string(agent.engine), true};
  // An unknown saved name ends up here too. With codex and gemini installed, the table order gives
  // "cli.codex".
  for (const Agent& agent : agents)
    if (isInstalled && isInstalled(agent.program)) return {std::string(agent.engine), true};
  return {std::string(agents.front().engine), true};
}

}  // namespace pictrove::AIEngineMigration
