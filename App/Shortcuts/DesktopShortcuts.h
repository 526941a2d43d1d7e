#pragma once
// The global shortcuts where the desktop lets no program take keys: as the
// desktop's own key bindings that run the forwarder (GNOME), or as
// lines the person binds themselves (sway and others).
#include <map>
#include <string>
#include <vector>

#include "Core/Actions/ActionID.h"
#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Platform/DesktopAbilities.h"
#include "Platform/DesktopKeyBindings.h"

namespace pictrove {

struct CapturePreferences;

namespace DesktopShortcuts {

// The keys to bind: the global shortcuts and the catalogue actions' own
// (Delete Last Capture, Paste as Markdown, the command palette).
struct Keys {
  std::map<HotkeyAction, Hotkey> global;
  std::map<ActionID, Hotkey> commands;

  Keys() = default;
  Keys(std::map<HotkeyAction, Hotkey> g) : global(std::move(g)) {}  // NOLINT: the global ones alone
  Keys(std::map<HotkeyAction, Hotkey> g, std::map<ActionID, Hotkey> c) : global(std::move(g)), commands(std::move(c)) {}

  // What the settings have bound: the shortcuts switched on, and the
  // actions' own that no global shortcut already has; none of a feature
  // `desktop` withholds.
  static Keys of(const CapturePreferences& preferences, const DesktopAbilities& desktop);
  friend bool operator==(const Keys&, const Keys&) = default;
};

// The id of the desktop's binding for a catalogue action's own shortcut: a
// prefix no global shortcut's name has, then the action's id.
std::string bindingId(const ActionID& action);

// What the desktop's bindings run: the forwarder in the bundle's Helpers
// folder, beside this application.
std::string forwarder();

// One binding per shortcut, running `forwarder`, in GNOME's spelling.
std::vector<DesktopKeyBindings::Binding> wanted(const Keys& keys, const std::string& forwarder);

// What to bind by hand, one line a shortcut: sway's configuration lines on
// sway (whose configuration takes them), else "Ctrl+Shift+4: <command>".
std::vector<std::string> byHand(const Keys& keys, const std::string& forwarder, bool sway);

// Whether a binding of ours is a global shortcut's, not an action's own.
bool isShortcutBinding(const DesktopKeyBindings::Binding& binding);

// The bindings to keep with the capture shortcuts taken out of the desktop's
// settings: the actions' own keys, which windows show wherever they are on.
std::vector<DesktopKeyBindings::Binding> withoutShortcuts(const Keys& keys, const std::string& forwarder);

// After the shortcuts changed, and at start: the actions' own keys are in
// the desktop's settings whatever else is, and the global shortcuts follow
// where the person has them there (a cleared shortcut's binding goes); where
// none are, none is added. The sentence why when the settings can't be
// written.
std::optional<std::string> follow(DesktopKeyBindings& bindings, const Keys& keys, const std::string& forwarder);

}  // namespace DesktopShortcuts

}  // namespace pictrove
