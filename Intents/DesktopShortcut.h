#pragma once
// A global shortcut that the desktop runs for Pictrove, where it lets no
// program take keys (a Wayland desktop without the GlobalShortcuts portal):
// the desktop's own key binding runs the forwarder (pictrove-intent), which
// hands the launcher's action for that capture to the running Pictrove.
#include <optional>
#include <string>

#include "Core/Actions/ActionID.h"
#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Intents/AppIntent.h"

namespace pictrove::DesktopShortcut {

// The launcher action a shortcut's action runs; none where the launcher has
// no action for it (the forwarder's "--shortcut" runs those).
const AppIntent* intentFor(HotkeyAction action);

// The command that runs it: the forwarder, quoted as one shell word (GLib
// and sh read it alike), then the action.
std::string command(const std::string& forwarder, const AppIntent& intent);

// The command a desktop binding runs for `action`: its launcher action where
// it has one, else the forwarder's "--shortcut" and the action's name, which
// the running Pictrove performs as its own shortcut.
std::string command(const std::string& forwarder, HotkeyAction action);

// The command a desktop binding runs for a catalogue action's own shortcut
// (Paste as Markdown, the command palette): the forwarder's "--action" and
// the action's id, which the running Pictrove performs as its key does.
std::string command(const std::string& forwarder, const ActionID& action);

// Whether `id` may go to the forwarder as an action's id: letters and digits only.
bool isActionWord(const std::string& id);

// The forwarder's word for a shortcut without a launcher action.
inline constexpr const char* shortcutOption = "--shortcut";
// The intents interface's method that performs one; its argument the
// action's name.
inline constexpr const char* shortcutMethod = "PerformShortcut";
// The forwarder's word for a catalogue action's shortcut, and the method
// that performs it, its argument the action's id.
inline constexpr const char* actionOption = "--action";
inline constexpr const char* actionMethod = "PerformAction";

// The key as the desktop's settings spell it: GNOME's "<Control><Shift>4",
// sway's "Ctrl+Shift+4"; none for a key without a name there.
std::optional<std::string> gnomeAccelerator(const Hotkey& hotkey);
std::optional<std::string> swayKeys(const Hotkey& hotkey);

}  // namespace pictrove::DesktopShortcut
