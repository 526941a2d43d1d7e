/*
 * Decides whether a shortcut is Ctrl+Shift with a key other programs use, and words the warning,
 * which suggests the same key with Super+Shift.
 */
#include "Core/Hotkeys/AppShortcutClash.h"

#include <array>
#include <string_view>

#include "Core/Hotkeys/HotkeyKey.h"

namespace pictrove::AppShortcutClash {

namespace {

constexpr std::array<std::string_view, 7> otherKeys{"tab", "left", "right", "up", "down", "=", "-"};

bool takenKey(std::uint32_t keyCode) {
  const HotkeyKey* key = HotkeyKey::forCode(keyCode);
  // A code the key table doesn't know has no name to compare, so it counts as free.
  if (key == nullptr) return false;
  if (key->name.size() == 1 && key->name[0] >= 'a' && key->name[0] <= 'z') return true;
  for (std::string_view name : otherKeys)
    if (key->name == name) return true;
  return false;
}

}  // namespace

// The modifiers must be exactly Ctrl+Shift: adding Alt avoids the clash. Ctrl+Shift+4 passes as
// well, since digits aren't among the taken keys.
bool clashes(const Hotkey& hotkey) {
  return hotkey.modifiers == (HotkeyModifiers::control() | HotkeyModifiers::shift()) && takenKey(hotkey.keyCode);
}

std::optional<std::string> warning(const Hotkey& hotkey) {
  if (!clashes(hotkey)) return std::nullopt;
  Hotkey instead{hotkey.keyCode, HotkeyModifiers::shift() | HotkeyModifiers::command()};
  return "Terminals, browsers and editors use " + hotkey.display() + " themselves, and it won't reach them while "
         "Pictrove has it. " + instead.display() + " stays out of their way.";
}

}  // namespace pictrove::AppShortcutClash
