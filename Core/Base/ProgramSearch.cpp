/*
 * Splits a PATH value into clean absolute folders, then tries the name in each, in order, until
 * one holds a runnable regular file.
 */
#include "Core/Base/ProgramSearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace pictrove::ProgramSearch {

// Trailing slashes go before the duplicate check: "/usr/bin/:/bin::/usr/bin" gives "/usr/bin" and
// "/bin".
std::vector<std::string> folders(std::string_view pathVariable) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= pathVariable.size()) {
    std::size_t end = pathVariable.find(':', start);
    if (end == std::string_view::npos) end = pathVariable.size();
    std::string folder(pathVariable.substr(start, end - start));
    start = end + 1;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty() || folder.front() != '/') continue;
    if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(std::move(folder));
  }
  return out;
}

bool isRunnable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> find(std::string_view name, std::string_view pathVariable) {
  // The explicit length 2 keeps the NUL in the set; a name holding one would be cut short at
  // c_str() and a different path tested.
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return std::nullopt;
  for (const std::string& folder : folders(pathVariable)) {
    // Root already ends in its slash.
    std::string candidate = (folder == "/" ? folder : folder + "/") + std::string(name);
    if (isRunnable(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace pictrove::ProgramSearch
