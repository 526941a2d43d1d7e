/*
 * Looks for the first non-empty PRETTY_HOSTNAME line, strips its shell quoting, and falls back to
 * the system's host name when the file is missing or names nothing.
 */
#include "Platform/Linux/System/ComputerName.h"

#include <unistd.h>

#include <climits>
#include <fstream>

namespace pictrove {

namespace {

// The value of one assignment line, with shell quoting of the simple kinds.
std::string unquoted(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    char quote = value.front();
    std::string inner = value.substr(1, value.size() - 2), out;
    for (std::size_t i = 0; i < inner.size(); ++i) {
      // Within double quotes a backslash is dropped and the character after it kept: "My \"big\"
      // PC" gives My "big" PC. Within single quotes a backslash stays.
      if (quote == '"' && inner[i] == '\\' && i + 1 < inner.size()) ++i;
      out += inner[i];
    }
    return out;
  }
  return value;
}

}  // namespace

std::string computerName(const std::filesystem::path& machineInfo) {
  std::ifstream in(machineInfo);
  std::string line;
  constexpr std::string_view key = "PRETTY_HOSTNAME=";
  while (std::getline(in, line)) {
    if (!line.starts_with(key)) continue;
    std::string value = unquoted(line.substr(key.size()));
    if (!value.empty()) return value;
  }
  char host[HOST_NAME_MAX + 1] = {};
  // The last byte is withheld, so the zeroed array stays terminated even if the name is cut.
  if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') return host;
  return "Computer";
}

}  // namespace pictrove
