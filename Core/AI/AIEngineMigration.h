#pragma once
// The language-model engine, and whether the person already agreed to it,
// for AI settings saved before there was an engine choice.
#include <functional>
#include <string>
#include <string_view>

#include "Core/AI/AIPreferences.h"

namespace pictrove::AIEngineMigration {

struct Choice {
  std::string id;  // "off", "apple", "cli.claudeCode", "cli.codex" or "cli.geminiCLI"
  bool consented = false;

  friend bool operator==(const Choice&, const Choice&) = default;
};

// `isInstalled` tells for a program name ("claude", "codex", "gemini") whether
// that command-line agent is installed; it is asked only when needed.
Choice engine(const AIPreferences& preferences, const std::function<bool(std::string_view)>& isInstalled);

}  // namespace pictrove::AIEngineMigration
