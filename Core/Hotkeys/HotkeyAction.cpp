/*
 * Gives each action its title and default shortcut, and builds the two complete sets of shortcuts.
 * defaultKeyName picks the key, defaultHotkey adds modifiers according to the kind of key, and
 * tableKey turns the name into a key code. The replacement set starts from the defaults and
 * overwrites the actions for which systemEquivalent has an answer.
 */
#include "Core/Hotkeys/HotkeyAction.h"

#include "Core/Hotkeys/HotkeyKey.h"

namespace pictrove {

std::string_view title(HotkeyAction action) {
  // Without a default case, compilers can warn about an action that has no title. The empty return
  // covers values outside the enum.
  switch (action) {
    case HotkeyAction::captureArea: return "Capture Area";
    case HotkeyAction::captureWindow: return "Capture Window";
    case HotkeyAction::captureFullScreen: return "Capture Full Screen";
    case HotkeyAction::recordScreen: return "Record Screen / Stop Recording";
    case HotkeyAction::captureSameArea: return "Capture Same Area Again";
    case HotkeyAction::showHistory: return "Show History";
    case HotkeyAction::captureElement: return "Capture Element";
    case HotkeyAction::captureScrolling: return "Scrolling Capture";
    case HotkeyAction::captureText: return "Capture Text";
    case HotkeyAction::captureBar: return "Show Capture Bar";
    case HotkeyAction::pixelRuler: return "Pixel Ruler";
    case HotkeyAction::pickColor: return "Pick a Color";
    case HotkeyAction::explainError: return "Explain This Error";
    case HotkeyAction::sendToAgent: return "Capture and Send to Agent";
  }
  return {};
}

namespace {

// Each action has a key of its own; giving two the same name would give them the same default
// shortcut. Whether the name is a digit also decides the modifiers in defaultHotkey.
std::string_view defaultKeyName(HotkeyAction action) {
  switch (action) {
    case HotkeyAction::captureArea: return "4";
    case HotkeyAction::captureWindow: return "5";
    case HotkeyAction::captureFullScreen: return "3";
    case HotkeyAction::recordScreen: return "6";
    case HotkeyAction::captureSameArea: return "2";
    case HotkeyAction::showHistory: return "h";
    case HotkeyAction::captureElement: return "e";
    case HotkeyAction::captureScrolling: return "s";
    case HotkeyAction::captureText: return "o";
    case HotkeyAction::captureBar: return "1";
    case HotkeyAction::pixelRuler: return "m";
    case HotkeyAction::pickColor: return "c";
    case HotkeyAction::explainError: return "x";
    case HotkeyAction::sendToAgent: return "a";
  }
  return {};
}

// The lookup's result is dereferenced directly, so a name must be in the key table before it is
// used here.
Hotkey tableKey(std::string_view name, HotkeyModifiers modifiers) {
  // Every name used here is in the key table.
  return Hotkey{HotkeyKey::named(name)->code, modifiers};
}

}  // namespace

Hotkey defaultHotkey(HotkeyAction action) {
  // Digits keep Ctrl+Shift; letters take Super+Shift, since terminals, browsers
  // and editors use Ctrl+Shift with letters themselves.
  std::string_view name = defaultKeyName(action);
  bool digit = name.size() == 1 && name[0] >= '0' && name[0] <= '9';
  // Capture Area's "4" gets Ctrl+Shift and Show History's "h" gets Super+Shift. Neither form
  // counts as a clash in AppShortcutClash, which looks for Ctrl+Shift with letters and a few other
  // keys, not digits.
  return tableKey(name, HotkeyModifiers::shift() | (digit ? HotkeyModifiers::control() : HotkeyModifiers::command()));
}

// Print alone takes an area, with Shift the full screen and with Alt (option here) a window; the
// other actions have no equivalent.
std::optional<Hotkey> systemEquivalent(HotkeyAction action) {
  // The screenshot keys GNOME and Plasma bind out of the box.
  switch (action) {
    case HotkeyAction::captureArea: return tableKey("print", HotkeyModifiers::none());
    case HotkeyAction::captureFullScreen: return tableKey("print", HotkeyModifiers::shift());
    case HotkeyAction::captureWindow: return tableKey("print", HotkeyModifiers::option());
    default: return std::nullopt;
  }
}

std::map<HotkeyAction, Hotkey> hotkeyActionDefaults() {
  std::map<HotkeyAction, Hotkey> out;
  for (HotkeyAction action : allCases<HotkeyAction>()) out.emplace(action, defaultHotkey(action));
  return out;
}

std::map<HotkeyAction, Hotkey> hotkeyActionSystemReplacements() {
  auto out = hotkeyActionDefaults();
  for (auto& [action, hotkey] : out)
    if (auto system = systemEquivalent(action)) hotkey = *system;
  return out;
}

}  // namespace pictrove
