#pragma once
// What one key press shows in a recording's clicks-and-keys overlay.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Hotkeys/HotkeyModifiers.h"
#include "Core/Recording/KeystrokePiece.h"

namespace pictrove::KeystrokeLabel {

// Keys that show a label even without a modifier.
inline constexpr std::array<std::string_view, 8> specialKeyNames{"return", "tab",   "escape", "delete",
                                                                 "left",   "right", "up",     "down"};

// The piece one key-down event shows, or nothing.
//
// `keyCode` is a macOS virtual key code; `characters` the key's characters
// without modifiers; `typed` the characters the press types.
//
// `secureInput` must be true whenever a password field may have the keyboard,
// and also whenever that is not known: pass "unknown" as on. Typed characters
// of a password field must never reach a recording or a log, and with secure
// input on nothing at all is shown, not even shortcuts.
std::optional<KeystrokePiece> piece(std::uint32_t keyCode, HotkeyModifiers modifiers,
                                    const std::optional<std::string>& characters,
                                    const std::optional<std::string>& typed, bool showAllKeys, bool secureInput);

// The shortcut label of a key press ("⌘S", "↩", "F5"), or nothing for keys
// that only type.
std::optional<std::string> text(std::uint32_t keyCode, HotkeyModifiers modifiers,
                                 const std::optional<std::string>& characters);

}  // namespace pictrove::KeystrokeLabel
