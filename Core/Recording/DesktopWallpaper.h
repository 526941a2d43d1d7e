#pragma once
// What the desktops' own settings say about the wallpaper: how GNOME, Xfce
// and KDE Plasma name the picture and how it fills the screen.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pictrove {

enum class WallpaperPlacement { stretch, center, fit, fill, tile };

struct DesktopWallpaper {
  std::string picture;  // a file path or a file URL, as the desktop stores it
  WallpaperPlacement placement = WallpaperPlacement::fill;

  friend bool operator==(const DesktopWallpaper&, const DesktopWallpaper&) = default;
};

namespace DesktopWallpapers {

// GNOME's "picture-options"; none for "none" (no picture) or an unknown option.
std::optional<WallpaperPlacement> gnomePlacement(std::string_view option);
// GNOME's key for the picture: "picture-uri-dark" when the interface's
// "color-scheme" prefers dark, else "picture-uri".
std::string_view gnomePictureKey(std::string_view colorScheme);

// Xfce's "image-style": none for 0 (no picture) or an unknown style.
std::optional<WallpaperPlacement> xfcePlacement(std::int64_t imageStyle);
// From the properties of the "xfce4-desktop" channel under "/backdrop"
// (property path to value, numbers and text as text): the first monitor's
// first workspace that names a picture, its style beside it.
std::optional<DesktopWallpaper> xfce(const std::map<std::string, std::string>& backdrop);

// Plasma's "FillMode" of the image wallpaper: none for an unknown mode.
std::optional<WallpaperPlacement> plasmaPlacement(std::int64_t fillMode);
// The image wallpaper of the first desktop containment in the text of
// "plasma-org.kde.plasma.desktop-appletsrc".
std::optional<DesktopWallpaper> plasma(std::string_view appletsrc);

}  // namespace DesktopWallpapers

}  // namespace pictrove
