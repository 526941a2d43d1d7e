#pragma once
// The global shortcuts that take keys other programs use everywhere on this
// desktop: Ctrl+Shift with a letter (copy and paste in terminals, new tabs and
// windows, find, private windows, developer tools, Unicode input), with Tab,
// an arrow (tab and word moves), = or - (zoom, undo). A grabbed key never
// reaches the program in front, so such a shortcut is allowed but warned
// about; our defaults never take one.
#include <optional>
#include <string>

#include "Core/Hotkeys/Hotkey.h"

namespace pictrove::AppShortcutClash {

bool clashes(const Hotkey& hotkey);

// The warning for a shortcut that clashes, naming the same key with Super
// and Shift; nothing for one that doesn't.
std::optional<std::string> warning(const Hotkey& hotkey);

}  // namespace pictrove::AppShortcutClash
