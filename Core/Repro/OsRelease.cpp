/*
 * Finds a display name for the system by parsing the text into a key-value map and trying the keys
 * in order of preference. Lines that are empty, start with # or have no equals sign are passed
 * over.
 */
#include "Core/Repro/OsRelease.h"

#include <map>

namespace pictrove::OsRelease {

namespace {

// KEY=value lines; values may be quoted and escape ", $, ` and \ inside quotes.
std::map<std::string, std::string> fields(std::string_view text) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    std::size_t equals = line.find('=');
    if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
    std::string key(line.substr(0, equals));
    std::string_view raw = line.substr(equals + 1);
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ')) raw.remove_suffix(1);
    std::string value;
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
      std::string_view inner = raw.substr(1, raw.size() - 2);
      for (std::size_t i = 0; i < inner.size(); ++i) {
        // Within double quotes a backslash is dropped and the character after it is taken
        // literally; single quotes keep backslashes.
        if (raw.front() == '"' && inner[i] == '\\' && i + 1 < inner.size()) ++i;
        value += inner[i];
      }
    } else {
      value = std::string(raw);
    }
    // A key given twice keeps its last value.
    out[key] = value;
  }
  return out;
}

}  // namespace

std::string name(std::string_view osRelease) {
  // Indexing adds an empty entry for a missing key, so missing and empty values are treated alike,
  // and the map can't be const.
  std::map<std::string, std::string> f = fields(osRelease);
  if (!f["PRETTY_NAME"].empty()) return f["PRETTY_NAME"];
  std::string joined = f["NAME"];
  if (!f["VERSION"].empty()) joined += (joined.empty() ? "" : " ") + f["VERSION"];
  return joined.empty() ? "Linux" : joined;
}

}  // namespace pictrove::OsRelease
