#include "Core/SendToAgent/CommandTemplate.h"

#include <algorithm>

#include "Core/SendToAgent/ShellQuote.h"
#include "Core/Base/Unicode.h"

namespace pictrove::CommandTemplate {

// The template is read byte by byte: every character the shell gives a
// meaning to is ASCII, and UTF-8 never hides an ASCII byte inside another
// character, so quote and escape state follow the shell exactly even where a
// combining mark would join a quote into one user-perceived character.
std::string expand(std::string_view t, const CommandValues& values) {
  std::string out;
  char open = 0;  // the open quote: 0, ' or "
  bool escaped = false;
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if ((c == '{' || c == '}') && i + 1 < t.size() && t[i + 1] == c) {
      out += c;
      i += 2;
      continue;
    }
    if (escaped) {
      out += c;
      escaped = false;
      ++i;
      continue;
    }
    if (c == '{') {
      const std::size_t close = t.find('}', i + 1);
      if (close != std::string_view::npos) {
        const std::string_view name = t.substr(i + 1, close - i - 1);
        if (CommandValues::isName(name)) {
          const std::string quoted = ShellQuote::quote(values[name].value_or(""));
          if (open != 0) {
            out += open;
            out += quoted;
            out += open;
          } else {
            // bash and zsh read $'...' as a quote in which backslashes
            // escape, so a value right after a bare $ could end it early.
            if (!out.empty() && out.back() == '$') out += "\"\"";
            out += quoted;
          }
          i = close + 1;
          continue;
        }
      }
    } else if (c == '\\' && open != '\'') {
      escaped = true;
    } else if (c == '\'' || c == '"') {
      if (open == 0) open = c;
      else if (open == c) open = 0;
    }
    out += c;
    ++i;
  }
  return out;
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
