#pragma once
#include <vector>

#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyModifiers.h"

namespace pictrove::ShortcutSheetTrigger {

// Control and shift: what opens the cheat sheet when no shortcut suggests better.
inline constexpr HotkeyModifiers fallback{HotkeyModifiers::controlBit | HotkeyModifiers::shiftBit};

// The modifier combinations of two or more keys that the shortcuts use, most
// used first; ties go to sets with control, then option, shift, command.
// Never empty: `fallback` alone when no shortcut qualifies.
std::vector<HotkeyModifiers> modifierSets(const std::vector<Hotkey>& shortcuts);

}  // namespace pictrove::ShortcutSheetTrigger
