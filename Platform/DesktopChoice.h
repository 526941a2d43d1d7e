#pragma once
// Which desktop session Pictrove talks to, decided once at start from the
// environment: Wayland when the session says so, X11 otherwise, and
// PICTROVE_BACKEND=x11|wayland over both; and which desktop it is, by the
// names the session gives it. The one place that reads either.
#include <optional>
#include <string>

#include "Core/Base/DesktopNames.h"
#include "Core/Base/Environment.h"
#include "Core/Base/WaylandSession.h"

namespace pictrove {

enum class DesktopKind { x11, wayland };

struct DesktopChoice {
  DesktopKind kind = DesktopKind::x11;
  // GNOME, KDE, sway…, whatever the session type.
  DesktopNames desktop;
  // The sentence why PICTROVE_BACKEND can't be followed; the choice is then
  // not to be used.
  std::optional<std::string> problem;

  static DesktopChoice from(const Environment& environment);

  // Qt's platform plugin for the session: our windows live where we capture.
  const char* qtPlatform() const { return kind == DesktopKind::wayland ? "wayland" : "xcb"; }
  // The session's name as people know it.
  const char* name() const { return kind == DesktopKind::wayland ? "Wayland" : "X11"; }
};

inline DesktopChoice DesktopChoice::from(const Environment& environment) {
  DesktopChoice choice;
  choice.desktop = DesktopNames::parse(environment("XDG_CURRENT_DESKTOP").value_or(""));
  if (auto forced = environment("PICTROVE_BACKEND")) {
    if (*forced == "x11") return choice;
    if (*forced == "wayland") {
      choice.kind = DesktopKind::wayland;
      return choice;
    }
    choice.problem = "PICTROVE_BACKEND takes x11 or wayland, not \"" + *forced + "\".";
    return choice;
  }
  if (WaylandSession::in(environment)) choice.kind = DesktopKind::wayland;
  return choice;
}

}  // namespace pictrove
