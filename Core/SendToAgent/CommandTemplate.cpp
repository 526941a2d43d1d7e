#include "Core/SendToAgent/CommandTemplate.h"

#include <algorithm>

#include "Core/SendToAgent/ShellWriter.h"
#include "Core/Base/Unicode.h"

namespace pictrove::CommandTemplate {

// The template is read byte by byte: every character the shell gives a
// meaning to is ASCII, and UTF-8 never hides an ASCII byte inside another
// character, so the writer follows the shell exactly even where a combining
// mark would join a quote into one user-perceived character.
ShellCommand expand(std::string_view t, const CommandValues& values) {
  std::vector<ShellWriter::Unit> units;
  std::vector<std::string> variables;
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if ((c == '{' || c == '}') && i + 1 < t.size() && t[i + 1] == c) {
      units.push_back({c});
      i += 2;
      continue;
    }
    if (c == '{') {
      const std::size_t close = t.find('}', i + 1);
      if (close != std::string_view::npos) {
        const std::string_view name = t.substr(i + 1, close - i - 1);
        if (CommandValues::isName(name)) {
          const std::string variable = ShellCommand::variable(name);
          auto known = std::find(variables.begin(), variables.end(), variable);
          if (known == variables.end()) known = variables.insert(variables.end(), variable);
          units.push_back({0, int(known - variables.begin())});
          i = close + 1;
          continue;
        }
      }
    }
    units.push_back({c});
    ++i;
  }
  auto valueOf = [&](std::string_view variable) -> std::optional<std::string> {
    for (const auto& [name, meaning] : CommandValues::placeholders)
      if (ShellCommand::variable(name) == variable) return ShellCommand::passed(values[name].value_or(""));
    return std::nullopt;
  };
  ShellWriter::Result written = ShellWriter::write(units, variables, valueOf);
  ShellCommand command;
  // The values travel only to a template that names one and is proven to
  // keep each a value; any other runs with every one empty.
  const bool carries = written.namesValues && !written.refusal;
  for (const auto& [name, meaning] : CommandValues::placeholders)
    command.set(ShellCommand::variable(name), carries ? values[name].value_or("") : std::string());
  command.line = std::move(written.line);
  command.refusal = std::move(written.refusal);
  return command;
}

std::optional<ShellRefusal> check(std::string_view commandTemplate) { return expand(commandTemplate, {}).refusal; }

namespace {

void eraseAll(std::string& text, std::string_view what) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

// A placeholder's name: what may stand between the braces, known or not.
bool isPlaceholderCharacter(char32_t c) { return c == U'_' || Unicode::isAlphanumeric(c); }

}  // namespace

std::vector<std::string> unknownPlaceholders(std::string_view commandTemplate) {
  std::string t(commandTemplate);
  eraseAll(t, "{{");
  eraseAll(t, "}}");
  std::vector<std::string> out;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = t.find('{', at);
    if (open == std::string::npos) break;
    const std::size_t close = t.find('}', open + 1);
    if (close == std::string::npos) break;
    const std::string name = t.substr(open + 1, close - open - 1);
    const std::u32string chars = Unicode::toUtf32(name);
    if (!name.empty() && std::all_of(chars.begin(), chars.end(), isPlaceholderCharacter) && !CommandValues::isName(name) &&
        std::find(out.begin(), out.end(), name) == out.end())
      out.push_back(name);
    at = close + 1;
  }
  return out;
}

}  // namespace pictrove::CommandTemplate
