#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "Core/Base/Json.h"

namespace pictrove {

// The modifier keys held with a shortcut, as bits: control 1, option 2,
// shift 4, command 8. Stored in JSON as the integer.
struct HotkeyModifiers {
  std::int64_t rawValue = 0;

  static constexpr std::int64_t controlBit = 1;
  static constexpr std::int64_t optionBit = 2;
  static constexpr std::int64_t shiftBit = 4;
  static constexpr std::int64_t commandBit = 8;

  static constexpr HotkeyModifiers none() { return {0}; }
  static constexpr HotkeyModifiers control() { return {controlBit}; }
  static constexpr HotkeyModifiers option() { return {optionBit}; }
  static constexpr HotkeyModifiers shift() { return {shiftBit}; }
  static constexpr HotkeyModifiers command() { return {commandBit}; }

  // Keeps only the shift, control, option and command bits of a key event's
  // modifier flags.
  static HotkeyModifiers fromEventFlags(std::uint64_t eventFlags);

  constexpr bool contains(HotkeyModifiers other) const { return (rawValue & other.rawValue) == other.rawValue; }
  constexpr bool isEmpty() const { return rawValue == 0; }
  constexpr void insert(HotkeyModifiers other) { rawValue |= other.rawValue; }

  // The hot-key registration mask of the members present.
  std::uint32_t carbonFlags() const;
  // "Ctrl+Alt+Shift+Super" for the members present, in that order.
  std::string symbols() const;

  friend constexpr HotkeyModifiers operator|(HotkeyModifiers a, HotkeyModifiers b) {
    return {a.rawValue | b.rawValue};
  }
  friend bool operator==(const HotkeyModifiers&, const HotkeyModifiers&) = default;
  friend auto operator<=>(const HotkeyModifiers&, const HotkeyModifiers&) = default;

  Json toJson() const { return rawValue; }
  static std::optional<HotkeyModifiers> fromJson(const Json& v);
};

}  // namespace pictrove
