/*
 * Maps keys between their numeric code, on-screen symbol, stored name and X key symbol name. One
 * table, built on the first call and then shared, backs the lookups by code and by text, so the
 * pointers they return stay valid while the program runs. Spelling a shortcut for a desktop's
 * settings starts from the code, finds the table entry and translates its name, so a key absent
 * from the table cannot be spelled.
 */
#include "Core/Hotkeys/HotkeyKey.h"

#include <array>
#include <utility>

#include "Core/Base/Unicode.h"

namespace pictrove {

namespace {

std::vector<HotkeyKey> makeTable() {
  std::vector<HotkeyKey> keys;
  // 26 letters, 21 digits and punctuation marks, 9 special keys, 12 function keys and Print make
  // 69.
  keys.reserve(69);
  constexpr std::array<std::pair<char, std::uint32_t>, 26> letters{{
      {'a', 0},  {'s', 1},  {'d', 2},  {'f', 3},  {'h', 4},  {'g', 5},  {'z', 6},  {'x', 7},  {'c', 8},
      {'v', 9},  {'b', 11}, {'q', 12}, {'w', 13}, {'e', 14}, {'r', 15}, {'y', 16}, {'t', 17}, {'o', 31},
      {'u', 32}, {'i', 34}, {'p', 35}, {'l', 37}, {'j', 38}, {'k', 40}, {'n', 45}, {'m', 46},
  }};
  // The symbol is the upper-case letter and the name the lower-case one: 's' gives "S" and "s".
  for (auto [letter, code] : letters)
    keys.push_back({code, std::string(1, static_cast<char>(letter - 'a' + 'A')), std::string(1, letter)});

  constexpr std::array<std::pair<const char*, std::uint32_t>, 21> plain{{
      {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"6", 22}, {"5", 23},  {"9", 25},
      {"7", 26}, {"8", 28}, {"0", 29}, {"=", 24}, {"-", 27}, {"]", 30},  {"[", 33},
      {"'", 39}, {";", 41}, {"\\", 42}, {",", 43}, {"/", 44}, {".", 47}, {"`", 50},
  }};
  for (auto [text, code] : plain) keys.push_back({code, text, text});

  struct Special { const char* name; std::uint32_t code; const char* symbol; };
  constexpr std::array<Special, 9> special{{
      {"return", 36, "↩"}, {"tab", 48, "⇥"},    {"space", 49, "Space"}, {"delete", 51, "⌫"}, {"escape", 53, "⎋"},
      {"left", 123, "←"},  {"right", 124, "→"}, {"down", 125, "↓"},     {"up", 126, "↑"},
  }};
  for (const auto& s : special) keys.push_back({s.code, s.symbol, s.name});

  // The codes follow no numeric order, so the position carries the key's number: index 3 holds 118
  // and becomes F4.
  constexpr std::array<std::uint32_t, 12> functionCodes{122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
  for (std::size_t i = 0; i < functionCodes.size(); ++i) {
    std::string number = std::to_string(i + 1);
    keys.push_back({functionCodes[i], "F" + number, "f" + number});
  }
  // The desktops' screenshot key, with the code of F13, where a PC keyboard's
  // Print Screen lands.
  keys.push_back({105, "Print", "print"});
  return keys;
}

// Without an alias the result points into the storage behind `lowered`, which therefore has to
// outlive it.
std::string_view aliasTarget(std::string_view lowered) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 5> aliases{{
      {"esc", "escape"}, {"enter", "return"}, {"backspace", "delete"}, {"⎋", "escape"}, {"↩", "return"},
  }};
  for (auto [alias, name] : aliases)
    if (alias == lowered) return name;
  return lowered;
}

}  // namespace

const std::vector<HotkeyKey>& HotkeyKey::all() {
  static const std::vector<HotkeyKey> table = makeTable();
  return table;
}

const HotkeyKey* HotkeyKey::forCode(std::uint32_t code) {
  for (const auto& key : all())
    if (key.code == code) return &key;
  return nullptr;
}

const HotkeyKey* HotkeyKey::named(std::string_view text) {
  std::string lowered = Unicode::lowercased(text);
  std::string_view wanted = aliasTarget(lowered);
  for (const auto& key : all())
    if (key.name == wanted) return &key;
  // Symbols are tried only after no name matched; this pass is what lets "⌫" find the key named
  // "delete".
  for (const auto& key : all())
    if (Unicode::lowercased(key.symbol) == wanted) return &key;
  return nullptr;
}

std::string HotkeyKey::keysymName() const {
  if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9'))) return name;
  if (isFunctionKey()) return "F" + name.substr(1);
  constexpr std::array<std::pair<std::string_view, std::string_view>, 21> named{{
      {"=", "equal"},       {"-", "minus"},       {"]", "bracketright"}, {"[", "bracketleft"}, {"'", "apostrophe"},
      {";", "semicolon"},   {"\\", "backslash"}, {",", "comma"},        {"/", "slash"},       {".", "period"},
      {"`", "grave"},       {"return", "Return"}, {"tab", "Tab"},        {"space", "space"},   {"delete", "BackSpace"},
      {"escape", "Escape"}, {"left", "Left"},     {"right", "Right"},    {"down", "Down"},     {"up", "Up"},
      {"print", "Print"},
  }};
  for (auto [ours, theirs] : named)
    if (ours == name) return std::string(theirs);
  // Each key of the table is handled above, so this serves only a HotkeyKey built elsewhere.
  return name;
}

// Nothing is put between the pieces, so any separator must be part of `names`. With "Ctrl+",
// "Alt+", "Shift+" and "Super+", code 21 and bits 5 (control and shift) give "Ctrl+Shift+4".
std::optional<std::string> HotkeyKey::spelled(std::uint32_t code, std::int64_t modifierBits,
                                              const std::array<std::string_view, 4>& names) {
  const HotkeyKey* key = forCode(code);
  if (key == nullptr) return std::nullopt;
  std::string out;
  // The bits of HotkeyModifiers: control 1, option 2, shift 4, command 8.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (modifierBits & (std::int64_t(1) << i)) out += names[i];
  return out + key->keysymName();
}

bool HotkeyKey::standsAlone() const { return isFunctionKey() || name == "print"; }

bool HotkeyKey::isFunctionKey() const {
  // The letter key is named just "f", so a function key needs at least one digit after it.
  if (name.size() < 2 || name[0] != 'f') return false;
  for (std::size_t i = 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

}  // namespace pictrove
