/*
 * String rules for paths: normalizing, splitting, joining and shortening them. `standardized` does
 * the main work, cutting the path into parts, resolving them on a stack and joining them again;
 * `isInside` compares two paths only after both went through it. The other functions work on the
 * text as given, so "." and ".." stay in their results.
 */
#include "Core/Base/FilePath.h"

#include <cstdlib>
#include <vector>

namespace pictrove::FilePath {

namespace {

std::string expandingTilde(std::string_view path) {
  // Only "~" alone or "~/..." is expanded; "~name" stays as it is.
  if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) return std::string(path);
  const char* home = std::getenv("HOME");
  // Without an absolute $HOME the tilde is kept as an ordinary name.
  if (home == nullptr || home[0] != '/') return std::string(path);
  return std::string(home) + std::string(path.substr(1));
}

}  // namespace

std::string standardized(std::string_view input) {
  std::string path = expandingTilde(input);
  bool absolute = !path.empty() && path[0] == '/';
  // These views point into `path`, which must stay unchanged until they are joined.
  std::vector<std::string_view> parts;
  std::string_view rest = path;
  while (!rest.empty()) {
    auto slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // "/a/./b/../c" pushes a and b, drops b at "..", pushes c and gives "/a/c". With nothing
      // left to drop, "/.." gives "/", while "../../x" keeps both "..".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);  // a relative path keeps what it cannot resolve
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  // "a/.." comes out as ".", but an empty input stays empty.
  if (out.empty() && !path.empty()) out = ".";
  return out;
}

bool isInside(std::string_view path, std::string_view folder) {
  std::string prefix = standardized(folder);
  if (prefix.empty()) return false;
  // The root already ends in "/"; a second one would match no path.
  if (prefix.back() != '/') prefix += '/';
  std::string standardizedPath = standardized(path);
  return standardizedPath.size() > prefix.size() && standardizedPath.compare(0, prefix.size(), prefix) == 0;
}

std::string lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string folder(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string extension(std::string_view fileName) {
  auto dot = fileName.rfind('.');
  // ".profile" and "Shot." both count as having no extension.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == fileName.size()) return "";
  return std::string(fileName.substr(dot + 1));
}

std::string stem(std::string_view fileName) {
  auto dot = fileName.rfind('.');
  // The same test as in `extension`, so a name without an extension is its own stem, trailing dot
  // included.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == fileName.size()) return std::string(fileName);
  return std::string(fileName.substr(0, dot));
}

std::string appending(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // An empty folder gives the name alone, not a path at the root.
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string abbreviatingHome(std::string_view path, std::string_view home) {
  while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
  // With "/" as the home, every absolute path would gain a "~".
  if (home.empty() || home == "/") return std::string(path);
  if (!path.starts_with(home)) return std::string(path);
  // Keeps "/home/annex" whole when the home is "/home/ann".
  if (path.size() > home.size() && path[home.size()] != '/') return std::string(path);
  return "~" + std::string(path.substr(home.size()));
}

std::string notAnOption(std::string_view path) {
  if (!path.starts_with('-')) return std::string(path);
  return "./" + std::string(path);
}

}  // namespace pictrove::FilePath
