#pragma once
// The texts that point outside coding agents at the two helpers in the bundle.
// Pure: nothing here writes, runs or fetches anything.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Agents/AgentInstallTarget.h"

namespace pictrove::AgentInstall {

inline constexpr std::string_view serverName = "pictrove";
inline constexpr std::string_view mcpHelperName = "pictrove-mcp";
inline constexpr std::string_view cliHelperName = "pictrove";

struct Helpers {
  std::filesystem::path cli;
  std::filesystem::path mcp;
};

// The two helpers in the bundle's "Helpers" folder; existence is not tested.
Helpers helpers(const std::filesystem::path& bundle);

// The Claude Code command line, the Codex TOML table or the Cursor JSON.
std::string snippet(AgentInstallTarget target, const std::filesystem::path& mcpServer);
std::string jsonConfiguration(const std::filesystem::path& mcpServer);

// English source text of what to do with the copied snippet.
std::string_view instructions(AgentInstallTarget target);

// Cursor's install link, or nothing.
std::optional<std::string> cursorInstallURL(const std::filesystem::path& mcpServer);

// A shell line that links the tool into `folder`; `ln -s` refuses to replace
// a file that is already there.
std::string commandLineLink(const std::filesystem::path& cli, std::string_view folder);

// A shell line that appends the tool's folder to PATH for the current shell.
std::string pathHint(const std::filesystem::path& cli);

}  // namespace pictrove::AgentInstall
