/*
 * Maps each command-line tool to its id, executable name, title and company through one constant
 * table, and finds a tool again from its id.
 */
#include "SibraKit/SibraAI/CommandLineAITool.h"

namespace sibra {

namespace {
struct ToolRow {
  std::string_view id, binary, title, company;
};
constexpr std::array<ToolRow, 3> toolRows{{
    {"claudeCode", "claude", "Claude Code", "Anthropic"},
    {"codex", "codex", "Codex CLI", "OpenAI"},
    {"geminiCLI", "gemini", "Gemini CLI", "Google"},
}};
// The enum value is the index, so the rows must keep the enum's order: codex is 1, the second row.
const ToolRow& row(CommandLineAITool t) { return toolRows[static_cast<std::size_t>(t)]; }
}  // namespace

std::string_view id(CommandLineAITool t) { return row(t).id; }
std::string_view binary(CommandLineAITool t) { return row(t).binary; }
std::string_view title(CommandLineAITool t) { return row(t).title; }
std::string_view company(CommandLineAITool t) { return row(t).company; }

std::optional<CommandLineAITool> commandLineTool(std::string_view text) {
  for (CommandLineAITool t : allCommandLineTools)
    if (id(t) == text) return t;
  return std::nullopt;
}

}  // namespace sibra
