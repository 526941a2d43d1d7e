#pragma once
// Whether the programs of an environment meet a Wayland desktop: what the
// application's choice of session and its helpers go by alike.
#include <optional>
#include <string>

#include "Core/Base/Environment.h"

namespace pictrove::WaylandSession {

// PICTROVE_BACKEND's "wayland" or "x11" over the session's own word: Wayland
// when WAYLAND_DISPLAY is set and the session doesn't call itself X11 (a
// nested compositor doesn't move its programs). Another PICTROVE_BACKEND
// value counts as unset here; the application refuses it.
inline bool in(const Environment& environment) {
  if (auto forced = environment("PICTROVE_BACKEND")) {
    if (*forced == "wayland") return true;
    if (*forced == "x11") return false;
  }
  return environment("WAYLAND_DISPLAY") && environment("XDG_SESSION_TYPE") != std::optional<std::string>("x11");
}

}  // namespace pictrove::WaylandSession
