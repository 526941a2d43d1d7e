#pragma once
// The global shortcuts where the desktop lets no program take keys: as the
// desktop's own key bindings that run the forwarder (GNOME), or as
// lines the person binds themselves (sway and others).
#include <map>
#include <string>
#include <vector>

#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Platform/DesktopKeyBindings.h"

namespace pictrove {

namespace DesktopShortcuts {

// What the desktop's bindings run: the forwarder in the bundle's Helpers
// folder, beside this application.
std::string forwarder();

// Whether the desktop is sway, whose configuration takes the lines to bind.
bool onSway();

// One binding per shortcut, running `forwarder`, in GNOME's spelling.
std::vector<DesktopKeyBindings::Binding> wanted(const std::map<HotkeyAction, Hotkey>& hotkeys,
                                                const std::string& forwarder);

// What to bind by hand, one line a shortcut: sway's configuration lines on
// sway, else "Ctrl+Shift+4: <command>".
std::vector<std::string> byHand(const std::map<HotkeyAction, Hotkey>& hotkeys, const std::string& forwarder,
                                bool sway);

// After the shortcuts changed: where some of ours are in the desktop's
// settings, they follow (a cleared shortcut's binding goes); where none are,
// nothing is added. The sentence why when the settings can't be written.
std::optional<std::string> follow(DesktopKeyBindings& bindings, const std::map<HotkeyAction, Hotkey>& hotkeys,
                                  const std::string& forwarder);

}  // namespace DesktopShortcuts

}  // namespace pictrove
