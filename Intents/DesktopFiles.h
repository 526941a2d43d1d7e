#pragma once
// The files that tell the desktop about the application: its launcher entry,
// with one action per intent shortcut, and the session bus's activation
// entry that starts it for a call to its name.
#include <optional>
#include <string>
#include <string_view>

namespace pictrove::DesktopFiles {

inline constexpr std::string_view launcherFileName = "dev.lumvik.pictrove.desktop";
inline constexpr std::string_view busServiceFileName = "dev.lumvik.Pictrove.service";

// Both name `program`, the bundle's application, by its full path; nothing
// when that path can't be written on an Exec line.
std::optional<std::string> launcher(std::string_view program);
std::optional<std::string> busService(std::string_view program);

}  // namespace pictrove::DesktopFiles
