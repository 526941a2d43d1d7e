#pragma once
// The wallpaper the desktop's own settings name, for a desktop that draws its
// background itself instead of publishing it on the root window.
#include <filesystem>
#include <optional>
#include <string>

#include "Core/Base/DesktopNames.h"
#include "Core/Base/Environment.h"
#include "Core/Recording/DesktopWallpaper.h"

namespace pictrove::DesktopWallpaperReader {

// The picture of the desktop the session names: GNOME's (in-process
// through GIO, its dark picture when the desktop prefers dark), Xfce's (from
// xfconf on the session bus, only when it already runs) or Plasma's (its
// desktop file in the configuration folder, found through `environment`).
// None for any other desktop.
std::optional<DesktopWallpaper> current(const DesktopNames& desktop, const Environment& environment);

// The local file of a stored picture: a file URL or an absolute path; a
// wallpaper package's folder gives its largest image. None for anything else.
std::optional<std::filesystem::path> pictureFile(const std::string& stored);

}  // namespace pictrove::DesktopWallpaperReader
