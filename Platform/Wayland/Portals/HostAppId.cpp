/*
 * Works out which app ids this process may have, from its own cgroup. The cgroup's text gives the
 * systemd user unit, the unit's name gives the id, and a step that finds nothing passes an empty
 * string on to the next.
 */
#include "Platform/Wayland/Portals/HostAppId.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace pictrove::HostAppId {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// systemd writes a unit name's other characters as \xNN.
std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs all four characters of an escape: `\x2d` becomes 2 * 16 + 13 = 45, a dash. An
    // incomplete or malformed one is copied as it stands.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hexDigit(text[i + 2]) >= 0 &&
        hexDigit(text[i + 3]) >= 0) {
      out.push_back(char(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3])));
      i += 3;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::string ofUnit(const std::string& unit) {
  // app[-<launcher>]-<ApplicationID>-<RANDOM>.scope (or .slice), and
  // app[-<launcher>]-<ApplicationID>[@<RANDOM>].service, the scope's form first.
  static const std::regex scope(R"(^app-(?:[[:alnum:]]+-)?(.+?)(?:-[[:alnum:]]*)(?:\.scope|\.slice)$)");
  static const std::regex service(R"(^app-(?:[[:alnum:]]+-)?(.+?)(?:@[[:alnum:]]*|-autostart)?\.service$)");
  std::smatch match;
  // Unescaped only after matching, so that an escaped dash isn't taken for a separator:
  // `app-my\x2dapp-7.scope` gives "my-app".
  if (std::regex_match(unit, match, scope) || std::regex_match(unit, match, service)) return unescaped(match[1]);
  return {};
}

std::string userUnit(const std::string& cgroup) {
  std::istringstream lines(cgroup);
  std::string line;
  while (std::getline(lines, line)) {
    // The unified hierarchy's line: "0::/user.slice/user-1000.slice/user@1000.service/app.slice/…".
    if (line.rfind("0::", 0) != 0) continue;
    std::istringstream parts(line.substr(3));
    std::string part;
    bool below = false;
    while (std::getline(parts, part, '/')) {
      if (part.empty()) continue;
      // Everything up to and including the user's service manager is passed over. A path without
      // one, such as `/user.slice/user-1000.slice/session-2.scope`, gives no unit.
      if (!below) {
        below = part.rfind("user@", 0) == 0 && endsWith(part, ".service");
        continue;
      }
      // The first match wins, so groups nested inside the unit don't count.
      if (!endsWith(part, ".slice")) return part;
    }
  }
  return {};
}

std::vector<std::string> candidates() {
  std::vector<std::string> ids{std::string()};
  // procfs is in memory: reading it doesn't wait on a disk.
  std::ifstream file("/proc/self/cgroup");
  std::stringstream text;
  text << file.rdbuf();
  std::string id = ofUnit(userUnit(text.str()));
  // An unreadable file or a unit of another form gives an empty id, which the list already holds.
  if (!id.empty()) ids.push_back(id);
  return ids;
}

}  // namespace pictrove::HostAppId
