/*
 * Reduces a client's name to a short lower-case key, and maps such a key to the form people see.
 */
#include "Core/Agents/AgentClientName.h"

#include "Core/Base/Unicode.h"

namespace pictrove::AgentClientName {

std::string normalized(std::string_view name, AgentChannel channel) {
  if (channel == AgentChannel::commandLine) return std::string(commandLine);
  const std::string lower = Unicode::lowercased(name);
  // Tried in list order, so a name holding both cursor and claude becomes claude.
  for (std::string_view known : {"claude", "codex", "cursor"})
    if (lower.find(known) != std::string::npos) return std::string(known);

  std::u32string kept;
  for (char32_t c : Unicode::toUtf32(lower))
    if (Unicode::isAlphanumeric(c) || c == U'-' || c == U'_' || c == U'.' || c == U' ') kept += c;
  std::size_t start = kept.find_first_not_of(U' ');
  std::size_t end = kept.find_last_not_of(U' ');
  std::string trimmed = start == std::u32string::npos ? "" : Unicode::toUtf8(kept.substr(start, end - start + 1));
  std::string result = Unicode::prefixGraphemes(trimmed, 40);
  // The filter can leave exactly cli, as with "C!L!I"; an MCP client must not carry the command
  // line's name, so it becomes mcp client too.
  if (result.empty() || result == commandLine) return "mcp client";
  return result;
}

std::string displayName(std::string_view name) {
  if (name == "cli") return "CLI";
  if (name == "claude") return "Claude";
  if (name == "codex") return "Codex";
  if (name == "cursor") return "Cursor";
  return std::string(name);
}

}  // namespace pictrove::AgentClientName
