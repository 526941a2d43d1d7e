/*
 * Picks the modifier combinations that open the cheat sheet by counting how often the given
 * shortcuts use each one and ranking them.
 */
#include "Core/Hotkeys/ShortcutSheetTrigger.h"

#include <algorithm>
#include <bit>
#include <map>
#include <string>

namespace pictrove::ShortcutSheetTrigger {
namespace {

constexpr std::int64_t allBits = HotkeyModifiers::controlBit | HotkeyModifiers::optionBit |
                                 HotkeyModifiers::shiftBit | HotkeyModifiers::commandBit;

// "0" for each of control, option, shift and command in the set, "1" otherwise.
std::string sortKey(HotkeyModifiers set) {
  std::string key;
  for (std::int64_t bit : {HotkeyModifiers::controlBit, HotkeyModifiers::optionBit, HotkeyModifiers::shiftBit,
                           HotkeyModifiers::commandBit})
    key += (set.rawValue & bit) ? '0' : '1';
  return key;
}

}  // namespace

std::vector<HotkeyModifiers> modifierSets(const std::vector<Hotkey>& shortcuts) {
  std::map<HotkeyModifiers, int> uses;
  for (const Hotkey& hotkey : shortcuts) {
    // Unknown bits are dropped first, so they neither split the count of one combination nor help
    // a set reach two keys.
    HotkeyModifiers set{hotkey.modifiers.rawValue & allBits};
    if (std::popcount(static_cast<std::uint64_t>(set.rawValue)) >= 2) ++uses[set];
  }
  if (uses.empty()) return {fallback};
  std::vector<std::pair<HotkeyModifiers, int>> ranked(uses.begin(), uses.end());
  // Distinct sets have distinct sort keys, so the order is fully determined. On equal counts
  // control+option ("0011") comes before control+shift ("0101"), because '0' marks a present
  // modifier and sorts first.
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return sortKey(a.first) < sortKey(b.first);
  });
  std::vector<HotkeyModifiers> sets;
  for (const auto& [set, count] : ranked) sets.push_back(set);
  return sets;
}

}  // namespace pictrove::ShortcutSheetTrigger
