/*
 * Builds the menu rows for the two measuring tools from the preferences alone, the ruler before
 * the picker, and returns an empty list when neither is on.
 */
#include "App/Measure/MeasureMenu.h"

#include <QCoreApplication>

#include "Core/Actions/ActionID.h"

namespace pictrove::MeasureMenu {

std::vector<Item> items(const CapturePreferences& preferences) {
  auto hotkey = [&](HotkeyAction action) -> std::optional<Hotkey> {
    // The preferences are const, so the lookup must not insert. An action without a hotkey still
    // gets its row, only with no key attached.
    auto it = preferences.hotkeys.find(action);
    if (it == preferences.hotkeys.end()) return std::nullopt;
    return it->second;
  };
  std::vector<Item> out;
  if (preferences.measure.pixelRuler && preferences.actions.isOn(ActionID::pixelRuler))
    out.push_back({QCoreApplication::translate("MeasureMenu", "Pixel Ruler").toStdString(), "ruler",
                   hotkey(HotkeyAction::pixelRuler), HotkeyAction::pixelRuler});
  if (preferences.measure.colorPicker && preferences.actions.isOn(ActionID::pickColor))
    out.push_back({QCoreApplication::translate("MeasureMenu", "Pick a Color").toStdString(), "eyedropper",
                   hotkey(HotkeyAction::pickColor), HotkeyAction::pickColor});
  return out;
}

}  // namespace pictrove::MeasureMenu
