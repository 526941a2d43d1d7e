/*
 * Makes lookup functions over this process's variables or over a given list of entries.
 */
#include "Core/Base/Environment.h"

#include <cstdlib>
#include <string_view>

namespace pictrove {

Environment processEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
}

Environment environmentOf(std::vector<std::string> entries) {
  // The lambda owns the entries, so it may outlive the caller's list.
  return [entries = std::move(entries)](const char* name) -> std::optional<std::string> {
    const std::string_view wanted(name);
    // The first entry with a value wins: "A=" is passed over, since nothing follows the "=".
    for (const std::string& entry : entries)
      if (entry.size() > wanted.size() + 1 && entry.starts_with(wanted) && entry[wanted.size()] == '=')
        return entry.substr(wanted.size() + 1);
    return std::nullopt;
  };
}

}  // namespace pictrove
