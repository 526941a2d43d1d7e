/*
 * Translates what GNOME, Xfce and KDE Plasma store about the wallpaper into a picture and a
 * placement. The small functions map one desktop's word or number to a placement; `xfce` and
 * `plasma` search a whole set of settings, then use them on the first picture that qualifies.
 * Callers pass the settings in, and nothing is read from disk here.
 */
#include "Core/Recording/DesktopWallpaper.h"

#include <charconv>
#include <vector>

#include "Core/Base/SpacesAndTabs.h"

namespace pictrove::DesktopWallpapers {

namespace {

// Takes the whole text or nothing: "5" gives 5, while "5px", " 5", an empty text and a number too
// large for 64 bits give none.
std::optional<std::int64_t> number(std::string_view text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "[Containments][1][Wallpaper]" as its parts.
std::vector<std::string> groupParts(std::string_view header) {
  std::vector<std::string> parts;
  // Stops at the first character outside brackets or at an unclosed bracket and keeps the parts
  // found so far: "[A][B" gives only "A".
  while (!header.empty() && header.front() == '[') {
    std::size_t close = header.find(']');
    if (close == std::string_view::npos) break;
    parts.emplace_back(header.substr(1, close - 1));
    header.remove_prefix(close + 1);
  }
  return parts;
}

}  // namespace

std::optional<WallpaperPlacement> gnomePlacement(std::string_view option) {
  if (option == "stretched") return WallpaperPlacement::stretch;
  if (option == "centered") return WallpaperPlacement::center;
  if (option == "scaled") return WallpaperPlacement::fit;
  if (option == "zoom" || option == "spanned") return WallpaperPlacement::fill;
  if (option == "wallpaper") return WallpaperPlacement::tile;
  return std::nullopt;
}

std::string_view gnomePictureKey(std::string_view colorScheme) {
  return colorScheme == "prefer-dark" ? "picture-uri-dark" : "picture-uri";
}

std::optional<WallpaperPlacement> xfcePlacement(std::int64_t imageStyle) {
  switch (imageStyle) {
    case 1: return WallpaperPlacement::center;
    case 2: return WallpaperPlacement::tile;
    case 3: return WallpaperPlacement::stretch;
    case 4: return WallpaperPlacement::fit;
    case 5:
    case 6: return WallpaperPlacement::fill;
    default: return std::nullopt;
  }
}

std::optional<DesktopWallpaper> xfce(const std::map<std::string, std::string>& backdrop) {
  // "/backdrop/screen0/monitorHDMI-1/workspace0/last-image": the map's order
  // puts screen 0's first monitor and workspace first.
  constexpr std::string_view image = "/last-image";
  for (const auto& [property, value] : backdrop) {
    // The size test passes over a bare "/last-image", which has no folder to look for a style in.
    if (value.empty() || property.size() <= image.size() || !property.ends_with(image)) continue;
    if (property.find("/workspace0/") == std::string::npos) continue;
    std::string folder = property.substr(0, property.size() - image.size());
    auto style = backdrop.find(folder + "/image-style");
    // Xfce's default style is zoomed.
    std::optional<WallpaperPlacement> placement = WallpaperPlacement::fill;
    if (style != backdrop.end()) {
      auto n = number(style->second);
      // A style that is present but not a number ends with no placement, unlike an absent one,
      // which keeps the default.
      placement = n ? xfcePlacement(*n) : std::nullopt;
    }
    // The first stored picture decides. If its style is 0 or unknown the search ends without a
    // wallpaper, and later monitors are not tried.
    if (!placement) return std::nullopt;
    return DesktopWallpaper{value, *placement};
  }
  return std::nullopt;
}

std::optional<WallpaperPlacement> plasmaPlacement(std::int64_t fillMode) {
  switch (fillMode) {
    case 0: return WallpaperPlacement::stretch;
    case 1: return WallpaperPlacement::fit;
    case 2: return WallpaperPlacement::fill;
    // Three modes share `tile`, as the enum has no finer kind.
    case 3:
    case 4:
    case 5: return WallpaperPlacement::tile;
    case 6: return WallpaperPlacement::center;
    default: return std::nullopt;
  }
}

// A containment's settings are spread over several groups, so they are gathered by id and judged
// only once all the text is read. The plugin and the picture may thus come in either order.
std::optional<DesktopWallpaper> plasma(std::string_view appletsrc) {
  struct Containment {
    std::string id;
    bool desktop = false;
    std::string image;
    std::optional<std::int64_t> fillMode;
  };
  std::vector<Containment> containments;
  // Finds the record for an id or appends one, so records keep the order of first mention. The
  // reference holds only until the next append, which may move the elements.
  auto containment = [&](const std::string& id) -> Containment& {
    for (Containment& c : containments)
      if (c.id == id) return c;
    Containment& added = containments.emplace_back();
    added.id = id;
    return added;
  };
  std::vector<std::string> group;
  while (!appletsrc.empty()) {
    std::size_t end = appletsrc.find('\n');
    std::string line = SpacesAndTabs::trimmed(appletsrc.substr(0, end));
    // A last line without a newline gives `npos`; the rest is then dropped whole, which ends the
    // loop.
    appletsrc.remove_prefix(end == std::string_view::npos ? appletsrc.size() : end + 1);
    // CRLF text leaves a carriage return here, which would otherwise become part of the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      group = groupParts(line);
      continue;
    }
    std::size_t equals = line.find('=');
    if (equals == std::string::npos || group.size() < 2 || group[0] != "Containments") continue;
    std::string key = SpacesAndTabs::trimmed(line.substr(0, equals));
    std::string value = SpacesAndTabs::trimmed(line.substr(equals + 1));
    Containment& c = containment(group[1]);
    if (group.size() == 2) {
      // Panels name a wallpaper plugin too; only the desktop's own plugins count.
      if (key == "plugin" && (value == "org.kde.desktopcontainment" || value == "org.kde.plasma.folder"))
        c.desktop = true;
    } else if (group.size() == 5 && group[2] == "Wallpaper" && group[3] == "org.kde.image" && group[4] == "General") {
      // The full header is "[Containments][1][Wallpaper][org.kde.image][General]". Pictures under
      // another wallpaper plugin have a different fourth part and are ignored.
      if (key == "Image") c.image = value;
      // A mode that is not a number counts as absent, so the picture is filled.
      if (key == "FillMode") c.fillMode = number(value);
    }
  }
  for (const Containment& c : containments) {
    if (!c.desktop || c.image.empty()) continue;
    std::optional<WallpaperPlacement> placement = c.fillMode ? plasmaPlacement(*c.fillMode) : WallpaperPlacement::fill;
    // An unknown mode ends the search, without trying the next desktop containment.
    if (!placement) return std::nullopt;
    return DesktopWallpaper{c.image, *placement};
  }
  return std::nullopt;
}

}  // namespace pictrove::DesktopWallpapers
