/*
 * Builds the argument vector that hands values to a shell as positional parameters, so the line
 * itself names them only as variables. script() and arguments() must walk values in the same
 * order, because parameter N is matched to a variable by position alone.
 */
#include "Core/SendToAgent/ShellCommand.h"

namespace pictrove {

std::string ShellCommand::variable(std::string_view name) {
  std::string out = "PICTROVE_";
  for (char c : name) out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  return out;
}

std::string ShellCommand::passed(std::string value) {
  if (value.size() <= valueLimit) return value;
  // Leaves room for the note, so the result never exceeds valueLimit.
  std::size_t end = valueLimit - cutNote.size();
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  value.resize(end);
  value += cutNote;
  return value;
}

void ShellCommand::set(std::string variable, std::string value) {
  value = passed(std::move(value));
  for (auto& [known, held] : values)
    if (known == variable) {
      held = std::move(value);
      return;
    }
  values.emplace_back(std::move(variable), std::move(value));
}

std::string ShellCommand::script() const {
  if (values.empty()) return line;
  std::string out;
  std::string names;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ' ';
    // The braces matter from the tenth value on: $10 would read as $1 followed by a 0.
    out += values[i].first + "=${" + std::to_string(i + 1) + "}";
    names += ' ' + values[i].first;
  }
  // Cleared, so that "$@" and "$#" in the line read as they would with no values.
  return out + "; export" + names + "; set --; " + line;
}

std::vector<std::string> ShellCommand::arguments(std::string_view shell) const {
  std::vector<std::string> out{std::string(shell), "-c", script(), std::string(shell)};
  for (const auto& [name, value] : values) out.push_back(value);
  return out;
}

}  // namespace pictrove
