/*
 * Translates modifier sets between the stored bits, the flags of key events and the flags for
 * hot-key registration. Both translations walk one table, so a modifier's three forms stay
 * together in one row.
 */
#include "Core/Hotkeys/HotkeyModifiers.h"

#include <array>

#include "Core/Hotkeys/ShortcutLabel.h"

namespace pictrove {

namespace {

struct ModifierFlags {
  std::int64_t bit;
  std::uint64_t eventFlag;
  std::uint32_t carbonFlag;
};

constexpr std::array<ModifierFlags, 4> table{{
    {HotkeyModifiers::controlBit, 0x40000, 0x1000},
    {HotkeyModifiers::optionBit, 0x80000, 0x800},
    {HotkeyModifiers::shiftBit, 0x20000, 0x200},
    {HotkeyModifiers::commandBit, 0x100000, 0x100},
}};

}  // namespace

HotkeyModifiers HotkeyModifiers::fromEventFlags(std::uint64_t eventFlags) {
  HotkeyModifiers out;
  // 0x120000 holds the command and shift flags and gives 8 | 4 = 12; carbonFlags turns that 12
  // into 0x300.
  for (const auto& m : table)
    if (eventFlags & m.eventFlag) out.rawValue |= m.bit;
  return out;
}

std::uint32_t HotkeyModifiers::carbonFlags() const {
  std::uint32_t out = 0;
  for (const auto& m : table)
    if (rawValue & m.bit) out |= m.carbonFlag;
  return out;
}

std::string HotkeyModifiers::symbols() const { return ShortcutLabel::modifiers(*this); }

std::optional<HotkeyModifiers> HotkeyModifiers::fromJson(const Json& v) {
  std::int64_t raw = 0;
  // The integer is taken as read, without masking it to the four known bits.
  if (!json::read(v, raw)) return std::nullopt;
  return HotkeyModifiers{raw};
}

}  // namespace pictrove
