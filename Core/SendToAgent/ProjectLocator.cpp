/*
 * Turns what a window title says about a project into an ordered list of folders to look in, each
 * paired with the highest folder a search from it may climb to. searchFolders is the way in: it
 * settles the home path first, then a name hint goes through candidates and a path hint through
 * expand. The disk is seen only through the listFolders callback, and nothing here tests whether a
 * resulting folder exists, so the order of the list is its ranking. No state is kept between
 * calls.
 */
#include "Core/SendToAgent/ProjectLocator.h"

#include <algorithm>

#include "Core/SendToAgent/WindowTitleParser.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/Unicode.h"

namespace pictrove::ProjectLocator {

namespace {

// Takes off a single slash, so that joining with "/" doubles none. A home of "/" becomes the empty
// text, and its "src" still comes out as "/src".
std::string withoutTrailingSlash(std::string_view home) {
  if (!home.empty() && home.back() == '/') home.remove_suffix(1);
  return std::string(home);
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& table, std::string_view name) {
  return std::find(table.begin(), table.end(), name) != table.end();
}

// Compares normalized forms, so two spellings of one accented name rank as equal and keep their
// listing order. The names themselves stay as listed, since paths are built from them.
void sortByScalars(std::vector<std::string>& names) {
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return Unicode::nfc(a) < Unicode::nfc(b); });
}

std::vector<std::string> visibleFolders(const ListFolders& listFolders, const std::string& folder) {
  std::vector<std::string> names = listFolders(folder);
  std::erase_if(names, [](const std::string& name) { return name.empty() || name.front() == '.'; });
  sortByScalars(names);
  return names;
}

// The home sub-folder `path` lies in: home + "/" + its first component below home.
std::string topFolder(const std::string& path, const std::string& home) {
  // Needs `path` to lie below `home`, as the search starts past the joining slash. With home
  // "/home/a", "/home/a/src/x" gives "/home/a/src"; a direct child has no further slash and is
  // returned whole.
  const std::size_t start = home.size() + 1;
  const std::size_t slash = path.find('/', start);
  return slash == std::string::npos ? path : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> candidates(std::string_view name, std::string_view homePath, const ListFolders& listFolders) {
  if (!WindowTitleParser::folderName(name)) return {};
  const std::string home = withoutTrailingSlash(homePath);
  std::vector<std::string> top = visibleFolders(listFolders, home);
  std::erase_if(top, [](const std::string& folder) { return listed(skipped, folder); });

  // Code roots keep the order of their table, while the other folders follow alphabetically.
  std::vector<std::string> presentCodeRoots;
  for (std::string_view root : codeRoots)
    if (std::find(top.begin(), top.end(), root) != top.end()) presentCodeRoots.emplace_back(root);
  std::vector<std::string> roots = presentCodeRoots;
  for (const std::string& folder : top)
    if (!listed(codeRoots, folder)) roots.push_back(folder);

  // For "app" with the folders src, tmp and src/team in home, the order is src/app, tmp/app,
  // src/team/app and last app in home itself. Only code roots are searched one level deeper, at
  // the cost of one listing for each that is present.
  std::vector<std::string> out;
  auto add = [&](std::string path) {
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(std::move(path));
  };
  const std::string suffix = "/" + std::string(name);
  for (const std::string& root : roots) add(home + "/" + root + suffix);
  for (const std::string& root : presentCodeRoots)
    for (const std::string& sub : visibleFolders(listFolders, home + "/" + root))
      add(home + "/" + root + "/" + sub + suffix);
  add(home + suffix);
  return out;
}

std::string expand(std::string_view path, std::string_view homePath) {
  const std::string home = withoutTrailingSlash(homePath);
  if (path == "~") return home;
  // The slash stays with the rest, so "~/src" becomes home + "/src". A form such as "~bob/src"
  // stays as written, and searchFolders then drops it as not absolute.
  if (path.substr(0, 2) == "~/") return home + std::string(path.substr(1));
  return std::string(path);
}

std::vector<SearchFolder> searchFolders(const ProjectHint& hint, std::string_view homePath,
                                        const ListFolders& listFolders) {
  if (homePath.empty() || homePath.front() != '/') return {};
  const std::string home = FilePath::standardized(homePath);
  if (hint.kind == ProjectHint::Kind::name) {
    std::vector<SearchFolder> out;
    for (std::string& path : candidates(hint.text, home, listFolders)) {
      // Worked out before `path` is moved from. A candidate directly in home is its own stop, so
      // its search can't climb at all.
      std::string stop = topFolder(path, home);
      out.push_back({std::move(path), std::move(stop)});
    }
    return out;
  }
  const std::string expanded = expand(hint.text, home);
  if (expanded.empty() || expanded.front() != '/') return {};
  const std::string path = FilePath::standardized(expanded);
  if (path == home) return {{path, path}};
  if (!FilePath::isInside(path, home)) return {};
  return {{path, topFolder(path, home)}};
}

}  // namespace pictrove::ProjectLocator
