/*
 * Ties each kind of destination to its text name, its display title and symbol, and the agent it
 * starts. The lookups are constexpr functions of the enumerator and hold no state. A new
 * enumerator needs an entry in the table and a case in both switches, while the agent helpers
 * would treat it as not codex and as opening no terminal.
 */
#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// What a Send to Agent destination does with a capture.
enum class AgentDestinationKind { clipboard, markdownFile, claudeCode, codex, customCommand };

template <>
struct EnumTraits<AgentDestinationKind> {
  static constexpr std::array cases{EnumCase{AgentDestinationKind::clipboard, "clipboard"},
                                    EnumCase{AgentDestinationKind::markdownFile, "markdownFile"},
                                    EnumCase{AgentDestinationKind::claudeCode, "claudeCode"},
                                    EnumCase{AgentDestinationKind::codex, "codex"},
                                    EnumCase{AgentDestinationKind::customCommand, "customCommand"}};
};

// Also the base of the name a new destination gets: AgentPreferences::add passes it through
// uniqueName.
constexpr std::string_view title(AgentDestinationKind kind) {
  switch (kind) {
    case AgentDestinationKind::clipboard: return "Clipboard prompt";
    case AgentDestinationKind::markdownFile: return "Markdown file and image";
    case AgentDestinationKind::claudeCode: return "Open in Claude Code";
    case AgentDestinationKind::codex: return "Open in Codex";
    case AgentDestinationKind::customCommand: return "Custom command";
  }
  // Reached only by a value that is no enumerator, such as one cast from an integer; the result is
  // then an empty view.
  return {};
}

constexpr std::string_view symbolName(AgentDestinationKind kind) {
  switch (kind) {
    case AgentDestinationKind::clipboard: return "doc.on.clipboard";
    case AgentDestinationKind::markdownFile: return "doc.richtext";
    case AgentDestinationKind::claudeCode:
    case AgentDestinationKind::codex: return "terminal";
    case AgentDestinationKind::customCommand: return "curlybraces";
  }
  return {};
}

// The agent a terminal kind starts, as people call it and as its program is named.
constexpr std::string_view agentName(AgentDestinationKind kind) {
  // Every kind but codex answers "Claude Code", the clipboard included, so the answer means
  // something only where opensTerminal holds.
  return kind == AgentDestinationKind::codex ? "Codex" : "Claude Code";
}
constexpr std::string_view agentProgram(AgentDestinationKind kind) {
  return kind == AgentDestinationKind::codex ? "codex" : "claude";
}

constexpr bool opensTerminal(AgentDestinationKind kind) {
  return kind == AgentDestinationKind::claudeCode || kind == AgentDestinationKind::codex;
}

}  // namespace pictrove
