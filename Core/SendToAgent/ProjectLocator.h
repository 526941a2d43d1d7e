#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/SendToAgent/ProjectHint.h"

namespace pictrove::ProjectLocator {

// The names of the folders directly inside a folder; empty when unreadable.
using ListFolders = std::function<std::vector<std::string>(const std::string& folder)>;

// Home sub-folders where projects usually live, in search order.
inline constexpr std::array<std::string_view, 15> codeRoots{
    "Developer", "Projects", "projects", "Code", "code", "src", "dev", "repos",
    "git",       "GitHub",   "github",   "workspace", "Workspace", "work", "Sites"};

// Home sub-folders that are never searched.
inline constexpr std::array<std::string_view, 15> skipped{
    "Desktop", "Documents",    "Downloads", "Library", "Pictures", "Movies",   "Music",       "Public",
    "Applications", "Applications (Parallels)", "Creative Cloud Files", "Dropbox", "Google Drive", "OneDrive",
    "iCloud Drive"};

// Where a project folder of that name may be, most likely first; no
// duplicates, and no listing at all for a name that is no folder name.
std::vector<std::string> candidates(std::string_view name, std::string_view home, const ListFolders& listFolders);

// "~" and a leading "~/" against the home folder; other paths unchanged.
std::string expand(std::string_view path, std::string_view home);

// A folder to look for the repository in, and the highest folder that look
// may reach.
struct SearchFolder {
  std::string path;
  std::string stopAt;
  friend bool operator==(const SearchFolder&, const SearchFolder&) = default;
};

// The folders a hint leads to. A window title is set by whatever program
// owns the window, so it may not steer an agent outside the home folder: a
// path outside it gives nothing, and no search climbs to the home folder
// itself (where a dotfiles repository may live) unless the hint is the home
// folder.
std::vector<SearchFolder> searchFolders(const ProjectHint& hint, std::string_view home, const ListFolders& listFolders);

}  // namespace pictrove::ProjectLocator
