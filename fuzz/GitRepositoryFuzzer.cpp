// A git folder's files as the repository reader meets them: the input holds
// files separated by lines "=== <path>", read inside /r/project.
#include <map>

#include "Core/SendToAgent/GitRepositoryReader.h"
#include "fuzz/FuzzInput.h"

// Builds an in-memory file tree from the input and gives the reader two lookups over it; the
// results are dropped, so only running the parsers matters.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  std::map<std::string, std::string, std::less<>> files;
  // Text before the first header is dropped. The pointer survives later insertions because
  // std::map never moves its elements.
  std::string* current = nullptr;
  for (const auto& line : fuzz::pieces(fuzz::text(data, size), '\n')) {
    if (line.starts_with("=== ")) {
      current = &files[line.substr(4)];
    } else if (current != nullptr) {
      *current += line;
      *current += '\n';
    }
  }
  auto isDirectory = [&](const std::string& path) -> std::optional<bool> {
    if (files.contains(path)) return false;
    // Folders exist only through the files below them; the added slash keeps "/r/ab" from making
    // "/r/a" a folder, while "/r/a/b" does.
    auto below = files.lower_bound(path + "/");
    if (below != files.end() && below->first.starts_with(path + "/")) return true;
    if (path == "/r" || path == "/r/project") return true;
    return std::nullopt;
  };
  auto readFile = [&](const std::string& path) -> std::optional<std::string> {
    auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  };
  GitRepositoryReader::repository("/r/project/src", "/r", isDirectory, readFile);
  if (auto head = files.find("/r/project/.git/HEAD"); head != files.end()) GitRepositoryReader::parseHead(head->second);
  return 0;
}
