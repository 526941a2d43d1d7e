/*
 * Walks up from a folder until a ".git" entry turns up, then reads HEAD in the git folder for the
 * branch or commit. A ".git" folder is used directly, while a ".git" file is followed to the
 * folder it names. Disk access goes through the two callbacks, and a branch name is checked before
 * it is returned because it can end up in a command.
 */
#include "Core/SendToAgent/GitRepositoryReader.h"

#include <algorithm>

#include "Core/Base/FilePath.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"

namespace pictrove::GitRepositoryReader {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The git folder a ".git" file (a linked working tree or a submodule) points to.
std::optional<std::string> gitDirectory(const std::optional<std::string>& text, const std::string& root) {
  if (!text) return std::nullopt;
  std::string first;
  // Only the first line that isn't empty counts; if it lacks the prefix, later lines are not
  // tried.
  for (const std::string& line : Whitespace::lines(*text)) {
    if (!line.empty()) {
      first = line;
      break;
    }
  }
  constexpr std::string_view prefix = "gitdir:";
  if (!startsWith(first, prefix)) return std::nullopt;
  std::string value = Whitespace::trimmedSpaces(std::string_view(first).substr(prefix.size()));
  if (value.empty()) return std::nullopt;
  if (value.front() == '/') return value;
  // A relative path is taken from the folder holding the ".git" file, not from the process's
  // working directory.
  return FilePath::standardized(FilePath::appending(root, value));
}

}  // namespace

bool isReferenceName(std::string_view name) {
  if (name.empty() || name == "@" || name.back() == '.' || name.find("..") != std::string_view::npos ||
      name.find("@{") != std::string_view::npos)
    return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::string_view(" ~^:?*[\\").find(c) != std::string_view::npos) return false;
  }
  std::size_t start = 0;
  while (true) {
    // The minimum turns "not found" into the end of the name, so the last component is checked
    // too. "a/" and "a//b" both fail on an empty component.
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view component = name.substr(start, end - start);
    if (component.empty() || component.front() == '.' || component.ends_with(".lock")) return false;
    if (end == name.size()) return true;
    start = end + 1;
  }
}

std::pair<std::optional<std::string>, std::optional<std::string>> parseHead(std::string_view text) {
  const std::string head = Unicode::trimmed(text);
  if (startsWith(head, "ref:")) {
    std::string ref = Whitespace::trimmedSpaces(std::string_view(head).substr(4));
    // Only a name git itself takes: anything else (an option, spaces, a
    // line break) stays out of every command the branch is given to.
    if (!isReferenceName(ref)) return {};
    // "refs/heads/main" becomes "main", while a name outside that prefix stays whole. The test for
    // "-" must follow the cut, since "refs/heads/-x" passes the check above.
    if (startsWith(ref, "refs/heads/")) ref.erase(0, 11);
    if (ref.empty() || ref.front() == '-' || ref == "HEAD") return {};
    return {ref, std::nullopt};
  }
  // At least seven digits are required, so the shortened commit is never less than seven long.
  if (head.size() > 6 && std::all_of(head.begin(), head.end(), isHexDigit)) return {std::nullopt, head.substr(0, 7)};
  return {};
}

std::optional<RepositoryInfo> repository(std::string_view start, std::string_view stopAt,
                                         const IsDirectory& isDirectory, const ReadFile& readFile) {
  std::string folder(start);
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  while (true) {
    const std::string entry = folder == "/" ? "/.git" : folder + "/.git";
    if (const std::optional<bool> kind = isDirectory(entry)) {
      std::string gitFolder = entry;
      if (!*kind) {
        // A ".git" file that leads nowhere ends the search, so a repository further up is not
        // reported in its place.
        auto pointed = gitDirectory(readFile(entry), folder);
        if (!pointed) return std::nullopt;
        gitFolder = *pointed;
      }
      RepositoryInfo info;
      info.path = folder;
      info.name = FilePath::lastComponent(folder);
      if (info.name.empty()) info.name = folder;
      // When HEAD can't be read, the repository is still returned, with neither branch nor commit.
      if (auto head = readFile(gitFolder + "/HEAD")) std::tie(info.branch, info.commit) = parseHead(*head);
      return info;
    }
    // Tested after the folder was examined, so stopAt itself is included. The comparison is by
    // text, so stopAt must be spelled exactly like the folder reached.
    if (folder == "/" || folder == stopAt || folder.find('/') == std::string::npos) return std::nullopt;
    std::string parent = FilePath::folder(folder);
    // A parent equal to its folder would keep the loop running forever.
    if (parent.empty() || parent == folder) return std::nullopt;
    folder = std::move(parent);
  }
}

}  // namespace pictrove::GitRepositoryReader
