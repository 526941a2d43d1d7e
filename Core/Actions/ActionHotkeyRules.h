#pragma once
#include <map>
#include <vector>

#include "Core/Actions/ActionHotkeyIssue.h"
#include "Core/Actions/ActionID.h"
#include "Core/Actions/AppAction.h"
#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"

namespace pictrove::ActionHotkeyRules {

// Command-K, reserved for opening the command palette.
Hotkey paletteKey();

// The problems of `candidate` as the shortcut of `action`: the general
// shortcut rules, the palette key, then every global action and every other
// catalogue row that already has it.
std::vector<ActionHotkeyIssue> issues(const Hotkey& candidate, const ActionID& action,
                                      const std::map<HotkeyAction, Hotkey>& shortcuts,
                                      const std::map<ActionID, Hotkey>& actionHotkeys);

// The first catalogue row that `actionHotkeys` gives `hotkey`, or nullptr.
const AppAction* actionUsing(const Hotkey& hotkey, const std::map<ActionID, Hotkey>& actionHotkeys);

}  // namespace pictrove::ActionHotkeyRules
