/*
 * Builds the menu's list of optional capture modes from the preferences, afresh on each call. A
 * mode that is off is left out, not greyed.
 */
#include "App/Capture/CaptureModeMenu.h"

#include "Core/Actions/ActionCatalog.h"

namespace pictrove::CaptureModeMenu {

std::vector<Item> items(const CapturePreferences& preferences) {
  struct Mode {
    HotkeyAction action;
    bool on;
  };
  // The menu shows the modes in this order.
  const Mode modes[] = {
      {HotkeyAction::captureScrolling, preferences.captureModes.scrolling},
      {HotkeyAction::captureText, preferences.captureModes.captureText},
      {HotkeyAction::captureBar, preferences.captureModes.captureBar},
      {HotkeyAction::explainError, preferences.ai.explainErrors},
  };
  std::vector<Item> out;
  for (const Mode& mode : modes) {
    const AppAction* row = ActionCatalog::action(mode.action);
    // Three conditions must hold: the catalog knows the action, the person hasn't turned it off,
    // and the mode's own switch is on.
    if (row == nullptr || !preferences.actions.isOn(row->id) || !mode.on) continue;
    std::optional<Hotkey> hotkey;
    if (auto it = preferences.hotkeys.find(mode.action); it != preferences.hotkeys.end()) hotkey = it->second;
    out.push_back({row->title, row->symbol, hotkey, mode.action});
  }
  return out;
}

}  // namespace pictrove::CaptureModeMenu
