/*
 * Checks a candidate shortcut against four sources in turn and collects the conflicts instead of
 * stopping at the first, so one candidate can yield several issues. Both lookups in the action
 * shortcuts walk the catalogue, so results follow catalogue order and an entry whose identifier
 * has no row is ignored. paletteKey() is the one definition of the reserved key, shared by the
 * check and the issue's message.
 */
#include "Core/Actions/ActionHotkeyRules.h"

#include "Core/Actions/ActionCatalog.h"
#include "Core/Hotkeys/HotkeyRules.h"

namespace pictrove::ActionHotkeyRules {

Hotkey paletteKey() {
  static const Hotkey key = *Hotkey::withKey("k", HotkeyModifiers::command());
  return key;
}

std::vector<ActionHotkeyIssue> issues(const Hotkey& candidate, const ActionID& action,
                                      const std::map<HotkeyAction, Hotkey>& shortcuts,
                                      const std::map<ActionID, Hotkey>& actionHotkeys) {
  std::vector<ActionHotkeyIssue> out;
  // With no global shortcuts given, only the modifier and macOS rules speak.
  for (auto& general : HotkeyRules::issues(candidate, HotkeyAction::captureArea, {}))
    out.push_back(ActionHotkeyIssue::shortcut(std::move(general)));
  if (candidate == paletteKey()) out.push_back(ActionHotkeyIssue::paletteKey());
  for (HotkeyAction slot : allCases<HotkeyAction>())
    if (auto it = shortcuts.find(slot); it != shortcuts.end() && it->second == candidate)
      out.push_back(ActionHotkeyIssue::usedBy(std::string(title(slot))));
  for (const AppAction& row : ActionCatalog::all()) {
    // Without this skip, keeping an action's current shortcut would report the action as
    // conflicting with itself.
    if (row.id == action) continue;
    if (auto it = actionHotkeys.find(row.id); it != actionHotkeys.end() && it->second == candidate)
      out.push_back(ActionHotkeyIssue::usedBy(row.title));
  }
  return out;
}

const AppAction* actionUsing(const Hotkey& hotkey, const std::map<ActionID, Hotkey>& actionHotkeys) {
  for (const AppAction& row : ActionCatalog::all())
    if (auto it = actionHotkeys.find(row.id); it != actionHotkeys.end() && it->second == hotkey) return &row;
  return nullptr;
}

}  // namespace pictrove::ActionHotkeyRules
