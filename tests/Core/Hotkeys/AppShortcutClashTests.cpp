// No default shortcut takes a key that terminals, browsers and editors use,
// and a chosen one that does is warned about.
#include <gtest/gtest.h>

#include "Core/Actions/ActionCatalog.h"
#include "Core/Hotkeys/AppShortcutClash.h"
#include "Core/Hotkeys/HotkeyAction.h"

namespace pictrove {
namespace {

// Text that can't be parsed records a failure and gives an empty hotkey, so the remaining cases
// still run and no empty optional is read.
Hotkey key(const char* text) {
  auto hotkey = Hotkey::parsing(text);
  EXPECT_TRUE(hotkey) << text;
  return hotkey.value_or(Hotkey{});
}

TEST(AppShortcutClash, NoDefaultTakesAKeyOtherProgramsUse) {
  // Every global default and every action's default, with the form it takes.
  const std::pair<std::string, const char*> expected[] = {
      {"captureArea", "ctrl+shift+4"},     {"captureWindow", "ctrl+shift+5"},
      {"captureFullScreen", "ctrl+shift+3"}, {"recordScreen", "ctrl+shift+6"},
      {"captureSameArea", "ctrl+shift+2"}, {"showHistory", "shift+cmd+h"},
      {"captureElement", "shift+cmd+e"},   {"captureScrolling", "shift+cmd+s"},
      {"captureText", "shift+cmd+o"},      {"captureBar", "ctrl+shift+1"},
      {"pixelRuler", "shift+cmd+m"},       {"pickColor", "shift+cmd+c"},
      {"explainError", "shift+cmd+x"},     {"sendToAgent", "shift+cmd+a"},
      {"commandPalette", "shift+cmd+k"},   {"pasteAsMarkdown", "option+cmd+v"},
      {"deleteLastCapture", "ctrl+shift+delete"},
  };
  // Gathers both sources under their names. emplace keeps what is already there, so if an action's
  // id equals the name of a global default, the global one counts.
  std::map<std::string, Hotkey> defaults;
  for (const auto& [action, hotkey] : hotkeyActionDefaults()) defaults.emplace(toString(action), hotkey);
  for (const AppAction& action : ActionCatalog::all())
    if (action.defaultHotkey) defaults.emplace(action.id.rawValue, *action.defaultHotkey);
  // With the sizes equal and each expected name found below, there can be no default that the
  // table doesn't list. Adding a default means adding it here, where its clash check comes with
  // it.
  ASSERT_EQ(defaults.size(), std::size(expected));
  for (const auto& [name, text] : expected) {
    // Ends the test with the missing name before at() would throw on it.
    ASSERT_TRUE(defaults.contains(name)) << name;
    // The table must use the form that description() writes, with the modifiers in its order:
    // "shift+cmd+h", not "cmd+shift+h".
    EXPECT_EQ(defaults.at(name).description(), text) << name;
    EXPECT_FALSE(AppShortcutClash::clashes(defaults.at(name))) << name;
  }
}

TEST(AppShortcutClash, WarnsAboutCtrlShiftWithTheKeysOtherProgramsTake) {
  struct Case {
    const char* hotkey;
    bool clashes;
  };
  // Only Ctrl+Shift without a further modifier can clash: adding Option, or using Super in place
  // of Ctrl, clears it. The key counts as well, since 4 and F5 are free while letters, Tab, Left
  // and "=" are taken.
  const Case cases[] = {
      {"ctrl+shift+c", true},  {"ctrl+shift+v", true},     {"ctrl+shift+t", true},  {"ctrl+shift+n", true},
      {"ctrl+shift+w", true},  {"ctrl+shift+q", true},     {"ctrl+shift+f", true},  {"ctrl+shift+a", true},
      {"ctrl+shift+k", true},  {"ctrl+shift+h", true},     {"ctrl+shift+p", true},  {"ctrl+shift+u", true},
      {"ctrl+shift+tab", true}, {"ctrl+shift+left", true}, {"ctrl+shift+=", true},  {"ctrl+shift+4", false},
      {"ctrl+shift+f5", false}, {"shift+cmd+c", false},    {"ctrl+option+c", false}, {"ctrl+shift+option+c", false},
      {"ctrl+c", false},       {"shift+c", false},          {"ctrl+shift+code106", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AppShortcutClash::clashes(key(c.hotkey)), c.clashes) << c.hotkey;
    // The warning has to be there exactly when there is a clash, so the two can't drift apart.
    EXPECT_EQ(AppShortcutClash::warning(key(c.hotkey)).has_value(), c.clashes) << c.hotkey;
  }
  // The text names the keys as the user sees them, with cmd shown as Super, and offers the same
  // letter with Shift+Super.
  EXPECT_EQ(AppShortcutClash::warning(key("ctrl+shift+c")),
            "Terminals, browsers and editors use Ctrl+Shift+C themselves, and it won't reach them while Pictrove has "
            "it. Shift+Super+C stays out of their way.");
}

}  // namespace
}  // namespace pictrove
