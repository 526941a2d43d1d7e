/*
 * Spells shortcuts for the screen by joining modifier words and a key name with "+". The full text
 * is built from the key's name and the modifier words, and the scope decides only how command is
 * shown.
 */
#include "Core/Hotkeys/ShortcutLabel.h"

#include <array>
#include <utility>

#include "Core/Hotkeys/HotkeyKey.h"

namespace pictrove::ShortcutLabel {

namespace {

// Keys whose table symbol is a macOS glyph or word; the rest show their symbol.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 10> linuxNames{{
    {36, "Return"}, {48, "Tab"},   {49, "Space"}, {51, "Backspace"}, {53, "Esc"},
    {117, "Delete"}, {123, "Left"}, {124, "Right"}, {125, "Down"},   {126, "Up"},
}};

}  // namespace

std::string modifiers(HotkeyModifiers m, Scope scope) {
  // In-app, command folds into Ctrl, so a set with both control and command shows a single "Ctrl".
  bool control = m.contains(HotkeyModifiers::control()) ||
                 (scope == Scope::inApp && m.contains(HotkeyModifiers::command()));
  std::string out;
  auto add = [&](bool present, std::string_view word) {
    if (!present) return;
    if (!out.empty()) out += '+';
    out += word;
  };
  add(control, "Ctrl");
  add(m.contains(HotkeyModifiers::option()), "Alt");
  add(m.contains(HotkeyModifiers::shift()), "Shift");
  add(scope == Scope::global && m.contains(HotkeyModifiers::command()), "Super");
  return out;
}

std::string key(std::uint32_t keyCode) {
  // These names win over the key table, so 51 reads "Backspace" and not "⌫". They also cover 117,
  // which the key table lacks.
  for (auto [code, name] : linuxNames)
    if (code == keyCode) return std::string(name);
  if (const HotkeyKey* k = HotkeyKey::forCode(keyCode)) return k->symbol;
  return "Key " + std::to_string(keyCode);
}

std::string joined(HotkeyModifiers m, std::string_view keyName, Scope scope) {
  std::string out = modifiers(m, scope);
  // The "+" needs text on both sides: no modifiers with "F5" gives "F5", and modifiers with an
  // empty key name end without a trailing "+".
  if (!out.empty() && !keyName.empty()) out += '+';
  out += keyName;
  return out;
}

std::string text(HotkeyModifiers m, std::uint32_t keyCode, Scope scope) { return joined(m, key(keyCode), scope); }

}  // namespace pictrove::ShortcutLabel
