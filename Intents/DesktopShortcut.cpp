/*
 * Turns shortcuts into what a desktop's own key binding needs: the command line to run and the
 * key's spelling. A hotkey action is first mapped to a launcher intent, and the command falls back
 * to the option form when there is none.
 */
#include "Intents/DesktopShortcut.h"

#include <algorithm>
#include <cctype>

#include "Core/Hotkeys/HotkeyKey.h"
#include "Core/Base/ShellQuote.h"

namespace pictrove::DesktopShortcut {

// The strings must match method names in the intent table exactly. A mismatch gives null, just
// like an action without an intent, and the command then quietly takes the `--shortcut` form.
const AppIntent* intentFor(HotkeyAction action) {
  switch (action) {
    case HotkeyAction::captureArea: return AppIntents::named("CaptureArea");
    case HotkeyAction::captureWindow: return AppIntents::named("CaptureWindow");
    case HotkeyAction::captureFullScreen: return AppIntents::named("CaptureFullScreen");
    case HotkeyAction::captureSameArea: return AppIntents::named("CaptureSameAreaAgain");
    case HotkeyAction::recordScreen: return AppIntents::named("StartOrStopRecording");
    default: return nullptr;
  }
}

std::string command(const std::string& forwarder, const AppIntent& intent) {
  return ShellQuote::quote(forwarder) + " " + std::string(intent.method);
}

std::string command(const std::string& forwarder, HotkeyAction action) {
  if (const AppIntent* intent = intentFor(action)) return command(forwarder, *intent);
  return ShellQuote::quote(forwarder) + " " + shortcutOption + " " + std::string(toString(action));
}

std::string command(const std::string& forwarder, const ActionID& action) {
  return ShellQuote::quote(forwarder) + " " + actionOption + " " + action.rawValue;
}

bool isActionWord(const std::string& id) {
  // The cast matters because `isalnum` is undefined for negative values, which a plain `char` can
  // hold.
  return !id.empty() && id.size() <= 64 &&
         std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

std::optional<std::string> gnomeAccelerator(const Hotkey& hotkey) {
  return HotkeyKey::spelled(hotkey.keyCode, hotkey.modifiers.rawValue, {"<Control>", "<Alt>", "<Shift>", "<Super>"});
}

std::optional<std::string> swayKeys(const Hotkey& hotkey) {
  // Prefixes go by position, in the same order as for GNOME: Control, Alt, Shift, Super. Sway
  // calls Alt `Mod1` and Super `Mod4`.
  return HotkeyKey::spelled(hotkey.keyCode, hotkey.modifiers.rawValue, {"Ctrl+", "Mod1+", "Shift+", "Mod4+"});
}

}  // namespace pictrove::DesktopShortcut
