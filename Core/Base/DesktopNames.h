#pragma once
// The names a session gives its desktop, most specific first ("ubuntu:GNOME"),
// as the one place that chooses the desktop read them at start; what every
// part that follows one desktop's ways goes by.
#include <string>
#include <string_view>
#include <vector>

namespace pictrove {

struct DesktopNames {
  std::vector<std::string> names;

  // The colon-separated list; empty parts are dropped.
  static DesktopNames parse(std::string_view list);
  // Whether `name` is among them, whatever its case ("KDE", "kde").
  bool has(std::string_view name) const;

  friend bool operator==(const DesktopNames&, const DesktopNames&) = default;
};

}  // namespace pictrove
