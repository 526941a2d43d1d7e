#include "Platform/DesktopChoice.h"

namespace pictrove {

DesktopChoice DesktopChoice::from(const Environment& environment) {
  DesktopChoice choice;
  if (auto forced = environment("PICTROVE_BACKEND")) {
    if (*forced == "x11") return choice;
    if (*forced == "wayland") {
      choice.kind = DesktopKind::wayland;
      return choice;
    }
    choice.problem = "PICTROVE_BACKEND takes x11 or wayland, not \"" + *forced + "\".";
    return choice;
  }
  // A session that calls itself X11 runs its programs there even where a
  // Wayland compositor also answers (a nested one, say).
  if (environment("WAYLAND_DISPLAY") && environment("XDG_SESSION_TYPE") != std::optional<std::string>("x11"))
    choice.kind = DesktopKind::wayland;
  return choice;
}

}  // namespace pictrove
