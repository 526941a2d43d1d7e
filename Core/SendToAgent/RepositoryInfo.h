#pragma once
#include <optional>
#include <string>

#include "Core/Base/Json.h"

namespace pictrove {

// A git working folder with its current branch, or its commit when HEAD
// names no branch.
struct RepositoryInfo {
  std::string path;  // the folder holding the ".git" entry
  std::string name;  // the folder's last path component
  std::optional<std::string> branch;
  std::optional<std::string> commit;  // first seven hex digits; detached HEAD only

  friend bool operator==(const RepositoryInfo&, const RepositoryInfo&) = default;

  Json toJson() const;
  // Needs "path" and "name".
  static std::optional<RepositoryInfo> fromJson(const Json& v);
};

}  // namespace pictrove
