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
  ShellWriter writer;
  ShellCommand command;
  // Every value is exported, named or not, so that a shell the command
  // starts can name it itself.
  for (const auto& [name, meaning] : CommandValues::placeholders)
    command.set(ShellCommand::variable(name), values[name].value_or(""));
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if ((c == '{' || c == '}') && i + 1 < t.size() && t[i + 1] == c) {
      writer.writeBrace(c);
      i += 2;
      continue;
    }
    if (c == '{' && writer.takesValue()) {
      const std::size_t close = t.find('}', i + 1);
      if (close != std::string_view::npos) {
        const std::string_view name = t.substr(i + 1, close - i - 1);
        if (CommandValues::isName(name)) {
          writer.writeValue(ShellCommand::variable(name));
          i = close + 1;
          continue;
        }
      }
    }
    writer.write(c);
    ++i;
  }
  command.line = writer.finish();
  command.refusal = writer.refusal();
  return command;
}

namespace {

void eraseAll(std::string& text, std::string_view what) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

bool isNameCharacter(char32_t c) { return c == U'_' || Unicode::isAlphanumeric(c); }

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
    if (!name.empty() && std::all_of(chars.begin(), chars.end(), isNameCharacter) && !CommandValues::isName(name) &&
        std::find(out.begin(), out.end(), name) == out.end())
      out.push_back(name);
    at = close + 1;
  }
  return out;
}

}  // namespace pictrove::CommandTemplate
