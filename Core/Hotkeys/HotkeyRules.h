#pragma once
#include <map>
#include <string>
#include <vector>

#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Core/Hotkeys/HotkeyIssue.h"

namespace pictrove::HotkeyRules {

// The screenshot shortcuts other screenshot tools take, by name.
const std::map<Hotkey, std::string>& systemScreenshotShortcuts();
// The shortcuts the desktop and the programs on it keep for themselves.
const std::map<Hotkey, std::string>& otherSystemShortcuts();

// The problems of `candidate` as the shortcut of `action`, given the current
// global shortcuts: the missing modifier, a shortcut the desktop or its
// programs keep, then every other action that already has it, in case order.
std::vector<HotkeyIssue> issues(const Hotkey& candidate, HotkeyAction action,
                                const std::map<HotkeyAction, Hotkey>& current);

// Every action of `shortcuts` whose shortcut has at least one issue.
std::map<HotkeyAction, std::vector<HotkeyIssue>> conflicts(const std::map<HotkeyAction, Hotkey>& shortcuts);

}  // namespace pictrove::HotkeyRules
