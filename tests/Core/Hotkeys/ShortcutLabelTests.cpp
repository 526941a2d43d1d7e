/*
 * Checks the text that a shortcut shows to people: the key, the modifier set and the two joined. A
 * table of expected names is compared with the whole key table, and the shown text is read back
 * through the parser. Modifier sets have two spellings, one for global shortcuts and one for
 * shortcuts inside the app, where Super is shown as Ctrl.
 */
#include <gtest/gtest.h>

#include <map>

#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyKey.h"
#include "Core/Hotkeys/ShortcutLabel.h"

namespace pictrove {
namespace {

using M = HotkeyModifiers;

// The name every one of the 68 keys shows, by its stored name.
const std::map<std::string, std::string>& expectedNames() {
  // Built on first use and kept, so the returned reference stays valid. The entries are 26
  // letters, 10 digits, 11 signs, 9 named keys, 12 function keys and print, 69 in all.
  static const std::map<std::string, std::string> names = [] {
    std::map<std::string, std::string> out;
    for (char c = 'a'; c <= 'z'; ++c) out[std::string(1, c)] = std::string(1, static_cast<char>(c - 'a' + 'A'));
    for (char c = '0'; c <= '9'; ++c) out[std::string(1, c)] = std::string(1, c);
    for (const char* p : {"=", "-", "]", "[", "'", ";", "\\", ",", "/", ".", "`"}) out[p] = p;
    out["return"] = "Return";
    out["tab"] = "Tab";
    out["space"] = "Space";
    out["delete"] = "Backspace";
    out["escape"] = "Esc";
    out["left"] = "Left";
    out["right"] = "Right";
    out["down"] = "Down";
    out["up"] = "Up";
    for (int i = 1; i <= 12; ++i) out["f" + std::to_string(i)] = "F" + std::to_string(i);
    out["print"] = "Print";
    return out;
  }();
  return names;
}

TEST(ShortcutLabel, EveryKeyOfTheTableHasItsLinuxNameAndReadsBack) {
  ASSERT_EQ(HotkeyKey::all().size(), 69u);
  ASSERT_EQ(expectedNames().size(), 69u);
  for (const HotkeyKey& key : HotkeyKey::all()) {
    // Checked first because at() throws for a missing name.
    ASSERT_TRUE(expectedNames().count(key.name)) << key.name;
    const std::string& name = expectedNames().at(key.name);
    EXPECT_EQ(ShortcutLabel::key(key.code), name) << key.name;
    Hotkey hotkey{key.code, M::control() | M::shift()};
    EXPECT_EQ(hotkey.display(), "Ctrl+Shift+" + name);
    // The label is a form the settings read too.
    EXPECT_EQ(Hotkey::parsing(hotkey.display()), hotkey) << hotkey.display();
  }
}

TEST(ShortcutLabel, ModifierSetsInTheirOrderForGlobalAndInAppShortcuts) {
  struct Case {
    std::int64_t bits;
    const char* global;
    const char* inApp;
  } cases[] = {
      {0, "", ""},
      {1, "Ctrl", "Ctrl"},
      {2, "Alt", "Alt"},
      {4, "Shift", "Shift"},
      {8, "Super", "Ctrl"},
      {1 | 4, "Ctrl+Shift", "Ctrl+Shift"},
      {2 | 8, "Alt+Super", "Ctrl+Alt"},
      {4 | 8, "Shift+Super", "Ctrl+Shift"},
      {1 | 8, "Ctrl+Super", "Ctrl"},
      {15, "Ctrl+Alt+Shift+Super", "Ctrl+Alt+Shift"},
  };
  for (const Case& c : cases) {
    // Inside the app Super and Ctrl fold into one Ctrl that comes first: raw 10 is Alt+Super
    // globally but Ctrl+Alt in the app, and 9 is just Ctrl.
    M m{c.bits};
    EXPECT_EQ(m.symbols(), c.global) << c.bits;
    EXPECT_EQ(ShortcutLabel::modifiers(m, ShortcutLabel::Scope::inApp), c.inApp) << c.bits;
  }
}

TEST(ShortcutLabel, KeysWithoutANameAndTheForwardDelete) {
  EXPECT_EQ((Hotkey{106, M::command()}).display(), "Super+Key 106");
  // Code 117 isn't in the key table but has a label of its own; the key stored as delete is shown
  // as Backspace.
  EXPECT_EQ((Hotkey{117, M::none()}).display(), "Delete");
  EXPECT_EQ((Hotkey{53, M::none()}).display(), "Esc");
  EXPECT_EQ((Hotkey{1, M::command()}).inAppDisplay(), "Ctrl+S");
  EXPECT_EQ((Hotkey{1, M::command() | M::shift()}).inAppDisplay(), "Ctrl+Shift+S");
  // The last plus is the key itself, after the joining one. With no modifiers no joining plus
  // appears.
  EXPECT_EQ(ShortcutLabel::joined(M::command(), "+", ShortcutLabel::Scope::inApp), "Ctrl++");
  EXPECT_EQ(ShortcutLabel::joined(M::none(), "Click"), "Click");
}

}  // namespace
}  // namespace pictrove
