#pragma once
#include <map>
#include <vector>

#include "Core/Actions/ActionID.h"
#include "Core/Actions/AppAction.h"
#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"

namespace pictrove::ActionCatalog {

// The 80 actions in catalogue order: the order the palette lists and ranks
// them and the settings list each group.
const std::vector<AppAction>& all();

// The row with that identifier, or nullptr.
const AppAction* action(const ActionID& id);

// The first row whose global shortcut slot is `slot`.
const AppAction* action(HotkeyAction slot);

// The default action shortcuts of the rows that have one.
std::map<ActionID, Hotkey> defaultHotkeys();

}  // namespace pictrove::ActionCatalog
