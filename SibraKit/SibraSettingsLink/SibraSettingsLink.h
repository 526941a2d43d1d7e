#pragma once
// Opens a place in the desktop's own settings program, chosen by the names
// the session gives its desktop and run as argv when it is on PATH. X11 desktops keep
// no per-application privacy lists, login items or on-device models, so
// those places have no counterpart: nothing opens them and callers hide
// their buttons.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/DesktopNames.h"
#include "Core/Base/Environment.h"
#include "SibraKit/SibraSettingsLink/SettingsDestination.h"

namespace pictrove::SibraSettingsLink {

// The words that open `destination` on `desktop`, the program found on the
// PATH of `environment` first; none when the desktop has no such place or its
// settings program isn't installed.
std::optional<std::vector<std::string>> command(const SettingsDestination& destination, const DesktopNames& desktop,
                                                const Environment& environment);

// Where a person finds the place by hand; none for the places without a
// counterpart. `other` answers its own path unchanged.
std::optional<std::string> path(const SettingsDestination& destination, std::string_view appName);

}  // namespace pictrove::SibraSettingsLink
