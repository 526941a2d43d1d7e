#pragma once
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Hotkeys/HotkeyModifiers.h"
#include "Core/Base/Json.h"

namespace pictrove {

// A keyboard shortcut: a macOS virtual key code plus modifiers. Stored as
// "ctrl+option+shift+cmd+key" text, shown as "Ctrl+Shift+4".
struct Hotkey {
  std::uint32_t keyCode = 0;
  HotkeyModifiers modifiers;

  // The key of that name in the key table; nullopt when there is none.
  static std::optional<Hotkey> withKey(std::string_view keyName, HotkeyModifiers modifiers);

  // Reads the stored form, its variants ("Shift+Ctrl+4", "control shift 4",
  // "ctrl-shift-4", "cmd+code105") and the symbol form ("⌃⇧4").
  static std::optional<Hotkey> parsing(std::string_view text);

  // The stored text form: ctrl+shift+4, option+cmd+space, cmd+code105.
  std::string description() const;
  // The display form of a global shortcut: Ctrl+Shift+4, Super+Space,
  // Ctrl+Shift+Key 105 (command is the Super key the grab holds).
  std::string display() const;
  // The display form inside our own windows, where command is Ctrl: Ctrl+S.
  std::string inAppDisplay() const;

  friend bool operator==(const Hotkey&, const Hotkey&) = default;
  friend auto operator<=>(const Hotkey&, const Hotkey&) = default;

  Json toJson() const { return description(); }
  // One string in the stored form. When it is no shortcut, `problem` (if
  // given) receives "Not a shortcut: " and the text.
  static std::optional<Hotkey> fromJson(const Json& v, std::string* problem = nullptr);
};

}  // namespace pictrove

template <>
struct std::hash<pictrove::Hotkey> {
  std::size_t operator()(const pictrove::Hotkey& h) const noexcept {
    return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(h.keyCode) << 32) ^
                                      static_cast<std::uint64_t>(h.modifiers.rawValue));
  }
};
