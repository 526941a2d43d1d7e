#pragma once
// The one way a shortcut is spelled on screen: "Ctrl+Shift+4". Global
// shortcuts show command as Super, as the key grab maps it; shortcuts inside
// our own windows use Ctrl where the stored form says command.
#include <cstdint>
#include <string>
#include <string_view>

#include "Core/Hotkeys/HotkeyModifiers.h"

namespace pictrove::ShortcutLabel {

enum class Scope { global, inApp };

// "Ctrl+Alt+Shift+Super" for the members present, in that order; "" for none.
std::string modifiers(HotkeyModifiers modifiers, Scope scope = Scope::global);

// The key's name on a Linux keyboard: "A", "4", "Backspace" (51), "Delete"
// (117), "Esc", "Return", "Space", "F5", "Left"; "Key " and the number for a
// code without a name.
std::string key(std::uint32_t keyCode);

// The modifiers and `keyName` joined by "+": ("Ctrl+Shift", "4") → "Ctrl+Shift+4".
std::string joined(HotkeyModifiers modifiers, std::string_view keyName, Scope scope = Scope::global);

// The modifiers and the key's name: "Ctrl+Shift+4".
std::string text(HotkeyModifiers modifiers, std::uint32_t keyCode, Scope scope = Scope::global);

}  // namespace pictrove::ShortcutLabel
