/*
 * Keeps command values in a map by name, so a name never set stays distinct from one set to empty
 * text.
 */
#include "Core/SendToAgent/CommandValues.h"

namespace pictrove {

bool CommandValues::isName(std::string_view name) {
  for (const auto& [known, meaning] : placeholders)
    if (known == name) return true;
  return false;
}

std::optional<std::string> CommandValues::operator[](std::string_view name) const {
  // The map's transparent comparison lets find take the string_view without building a std::string
  // first.
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

void CommandValues::set(std::string_view name, std::optional<std::string> value) {
  if (value) values.insert_or_assign(std::string(name), std::move(*value));
  else if (auto it = values.find(name); it != values.end()) values.erase(it);
}

}  // namespace pictrove
