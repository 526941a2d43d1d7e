#pragma once
// A bundle started where nobody installed Pictrove: the desktop finds no
// launcher entry for its windows' app id and shows the id with a generic
// icon. Pictrove then writes its entry and icon among the person's own
// (under $XDG_DATA_HOME), naming the bundle it runs from, marked as its own;
// they follow the bundle when it moves and go once an installed entry is
// there. An entry of the same name that Pictrove didn't write is left alone.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/Environment.h"

namespace pictrove::UserLauncher {

struct Places {
  std::filesystem::path dataHome;                // $XDG_DATA_HOME
  std::vector<std::filesystem::path> dataDirs;   // $XDG_DATA_DIRS
  static Places from(const Environment& environment);

  std::filesystem::path entry() const;
  std::filesystem::path icon() const;
};

// The marker line of an entry Pictrove wrote itself.
inline constexpr const char* marker = "X-Pictrove-Written-For-Bundle=true";

// Brings the person's entry and icon in line with `program` (the bundle's
// application) and `iconFile` (its SVG): written, kept, or removed when an
// installed entry exists. A sentence when a file couldn't be written.
std::optional<std::string> follow(const Places& places, const std::filesystem::path& program,
                                  const std::filesystem::path& iconFile);

}  // namespace pictrove::UserLauncher
