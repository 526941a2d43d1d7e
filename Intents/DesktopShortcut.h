#pragma once
// A global shortcut that the desktop runs for Pictrove, where it lets no
// program take keys (a Wayland desktop without the GlobalShortcuts portal):
// the desktop's own key binding runs the forwarder (pictrove-intent), which
// hands the launcher's action for that capture to the running Pictrove.
#include <optional>
#include <string>

#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Intents/AppIntent.h"

namespace pictrove::DesktopShortcut {

// The launcher action a shortcut's action runs; none where the launcher has
// no action for it.
const AppIntent* intentFor(HotkeyAction action);

// The command that runs it: the forwarder, quoted as one shell word (GLib
// and sh read it alike), then the action.
std::string command(const std::string& forwarder, const AppIntent& intent);

// The key as the desktop's settings spell it: GNOME's "<Control><Shift>4",
// sway's "Ctrl+Shift+4"; none for a key without a name there.
std::optional<std::string> gnomeAccelerator(const Hotkey& hotkey);
std::optional<std::string> swayKeys(const Hotkey& hotkey);

}  // namespace pictrove::DesktopShortcut
