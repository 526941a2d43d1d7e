/*
 * Pairs each cleanup choice with an identifier for the enum table and a separate title for people
 * to read, so the title can be reworded without changing the identifier.
 */
#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// What a full-screen capture removes from the menu bar.
enum class MenuBarCleanup { keep, hideClock, hideIcons, hideMenuBar };

// A new choice needs an entry here as well as a case in title().
template <>
struct EnumTraits<MenuBarCleanup> {
  static constexpr std::array cases{
      EnumCase{MenuBarCleanup::keep, "keep"}, EnumCase{MenuBarCleanup::hideClock, "hideClock"},
      EnumCase{MenuBarCleanup::hideIcons, "hideIcons"}, EnumCase{MenuBarCleanup::hideMenuBar, "hideMenuBar"}};
};

constexpr std::string_view title(MenuBarCleanup cleanup) {
  switch (cleanup) {
    case MenuBarCleanup::keep: return "Show everything";
    case MenuBarCleanup::hideClock: return "Hide the clock";
    case MenuBarCleanup::hideIcons: return "Hide tray icons and the clock";
    case MenuBarCleanup::hideMenuBar: return "Hide the whole top panel";
  }
  // Only a value outside the enum gets this empty title.
  return {};
}

}  // namespace pictrove
