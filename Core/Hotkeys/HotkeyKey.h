#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove {

// A key that shortcuts can name: its macOS virtual key code (ANSI layout),
// the symbol the display form shows and the lower-case stored name.
struct HotkeyKey {
  std::uint32_t code = 0;
  std::string symbol;
  std::string name;

  // The 69 named keys: letters, digits, punctuation, special keys, F1 to F12, Print.
  static const std::vector<HotkeyKey>& all();

  // The first key with that code, or nullptr.
  static const HotkeyKey* forCode(std::uint32_t code);

  // Case-insensitive lookup by name, a few aliases ("esc", "enter",
  // "backspace", "⎋", "↩"), then by symbol; nullptr when nothing matches.
  static const HotkeyKey* named(std::string_view text);

  // F1 to F12.
  bool isFunctionKey() const;
  // A key a shortcut may use without a modifier: F1 to F12 and Print.
  bool standsAlone() const;

  // The X key symbol's name, which desktops' key settings read ("4", "a",
  // "F9", "bracketleft", "Return").
  std::string keysymName() const;

  // A shortcut as a desktop's settings spell it: `names` for control, option
  // (Alt), shift and command (Super), those held in that order, then the
  // key symbol's name; none for a code outside the key table.
  static std::optional<std::string> spelled(std::uint32_t code, std::int64_t modifierBits,
                                            const std::array<std::string_view, 4>& names);

  friend bool operator==(const HotkeyKey&, const HotkeyKey&) = default;
};

}  // namespace pictrove
