/*
 * Checks the translation between the ways desktops write their shortcuts and the app's own
 * hotkeys, and what is built on it. Accelerator text, KDE text and Qt integers are read into
 * hotkeys; these are compared with the wanted ones to find clashes, and the clashing keys are then
 * taken out of a desktop's binding. The bindings as they were go through JSON so that they can be
 * given back, and hotkeys turn into the integers that KWin matches.
 */
#include <gtest/gtest.h>

#include "Core/Hotkeys/DesktopKeyBinding.h"

namespace pictrove {
namespace {

// Compares by display text so that a failure shows a readable shortcut; no hotkey stays no text.
std::optional<std::string> shown(const std::optional<Hotkey>& hotkey) {
  return hotkey ? std::optional(hotkey->display()) : std::nullopt;
}

TEST(DesktopKeyBinding, EachDesktopsKeyTextReadsAsTheShortcutItIs) {
  struct Case {
    const char* text;
    std::optional<std::string> shortcut;
  };
  // The order of the modifiers doesn't matter, and Primary, Control and Ctrl mean the same.
  // "dollar" with Shift is read as the 4 key it sits on. An unknown modifier or an unclosed
  // bracket gives nothing at all, since dropping that part would yield a different shortcut.
  const Case accelerators[] = {
      {"<Shift><Control>4", "Ctrl+Shift+4"}, {"<Primary><Shift>4", "Ctrl+Shift+4"},
      {"<Ctrl><Shift>dollar", "Ctrl+Shift+4"}, {"<Super><Shift>s", "Shift+Super+S"},
      {"<Alt>F5", "Alt+F5"},                 {"<Mod4>minus", "Super+-"},
      {"Print", "Print"},                    {"<Shift>Print", "Shift+Print"},
      {"XF86Calculator", std::nullopt},
      {"<Hyper>4", std::nullopt},            {"<Shift", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : accelerators) EXPECT_EQ(shown(DesktopKeys::fromAccelerator(c.text)), c.shortcut) << c.text;
  // In "Ctrl++" the plus is both separator and key, and the text is given up rather than guessed
  // at.
  const Case kde[] = {
      {"Meta+Shift+4", "Shift+Super+4"}, {"Ctrl+Alt+S", "Ctrl+Alt+S"}, {"Meta+Print", "Super+Print"},
      {"Print", "Print"},                {"Ctrl++", std::nullopt},     {"F2", "F2"},
  };
  for (const Case& c : kde) EXPECT_EQ(shown(DesktopKeys::fromKdeText(c.text)), c.shortcut) << c.text;
  // Qt's integers: Meta+Shift+4, Ctrl+Alt+S, Print, Meta+Print.
  struct Qt {
    std::int64_t key;
    std::optional<std::string> shortcut, text;
  };
  // Qt puts the modifiers in high bits above the key code: 0x34 is the character 4, and with the
  // Meta and Shift bits it becomes Meta+Shift+4. The two texts differ because the app says Super
  // where KDE says Meta.
  const Qt qt[] = {
      {0x10000000 | 0x02000000 | 0x34, "Shift+Super+4", "Meta+Shift+4"},
      {0x04000000 | 0x08000000 | 0x53, "Ctrl+Alt+S", "Ctrl+Alt+S"},
      {0x01000009, "Print", "Print"},
      {0x10000000 | 0x01000009, "Super+Print", "Meta+Print"},
      {0x01000031, "F2", "F2"},
  };
  for (const Qt& c : qt) {
    EXPECT_EQ(shown(DesktopKeys::fromQtKey(c.key)), c.shortcut) << std::hex << c.key;
    EXPECT_EQ(DesktopKeys::kdeText(c.key), c.text) << std::hex << c.key;
  }
}

TEST(DesktopKeyBinding, ClashesAreTheKeysPictroveWantsAndHandingOverKeepsTheRest) {
  const DesktopKeyBinding area{"GNOME", "screenshot", "Take a screenshot", {"<Shift>Print", "<Control><Shift>4"}};
  const DesktopKeyBinding window{"KDE", "ActiveWindowScreenShot", "Capture Active Window", {"Meta+Print"}};
  const DesktopKeyBinding region{"KDE", "RectangularRegionScreenShot", "Capture Rectangular Region",
                                 {"Meta+Shift+3", "Ctrl+Shift+4"}};
  std::map<HotkeyAction, Hotkey> wanted = hotkeyActionDefaults();
  auto found = DesktopKeys::clashes({area, window, region}, wanted);
  // The first and third bindings each hold Ctrl+Shift+4, so one action is found twice, once for
  // each binding. Meta+Print is wanted by nothing.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].binding.id, "screenshot");
  // The key keeps the desktop's own spelling, not the app's form of it.
  EXPECT_EQ(found[0].key, "<Control><Shift>4");
  EXPECT_EQ(found[0].action, HotkeyAction::captureArea);
  EXPECT_EQ(found[1].key, "Ctrl+Shift+4");
  // The list holds the clashes of both desktops, and only those of the given binding are taken out
  // of it.
  EXPECT_EQ(DesktopKeys::without(area, found).keys, std::vector<std::string>{"<Shift>Print"});
  EXPECT_EQ(DesktopKeys::without(region, found).keys, std::vector<std::string>{"Meta+Shift+3"});
  EXPECT_EQ(DesktopKeys::without(window, found), window);
  // Super+Shift+3 is Pictrove's only while the desktop's own keys are used.
  wanted[HotkeyAction::captureFullScreen] = *Hotkey::parsing("shift+cmd+3");
  // Now both keys of this binding clash: Meta+Shift+3 with the changed shortcut and Ctrl+Shift+4
  // as before.
  EXPECT_EQ(DesktopKeys::clashes({region}, wanted).size(), 2u);

  // Stored as they were; what can't be read is left out, never a failure.
  Json stored = DesktopKeys::storing({area, region});
  EXPECT_EQ(DesktopKeys::handedOver(stored), (std::vector<DesktopKeyBinding>{area, region}));
  stored.push_back("nonsense");
  stored.push_back(Json{{"desktop", "Xfce"}});
  // Neither the plain string nor the object with just a desktop is a binding; both are skipped and
  // the two good ones stay.
  EXPECT_EQ(DesktopKeys::handedOver(stored).size(), 2u);
  EXPECT_TRUE(DesktopKeys::handedOver(Json("text")).empty());
  EXPECT_TRUE(DesktopKeys::handedOver(std::nullopt).empty());
}

// What KWin matches a press against: Shift with a digit or punctuation key
// arrives as the shifted symbol without Shift; letters and F keys keep Shift.
TEST(DesktopKeyBinding, KglobalaccelGetsTheFormPlasmaMatchesFirst) {
  constexpr std::int64_t shift = 0x02000000, ctrl = 0x04000000, alt = 0x08000000, meta = 0x10000000;
  struct Case {
    const char* shortcut;
    std::vector<std::int64_t> keys;
  };
  // The order in the list counts: Ctrl+Shift+3 gives Ctrl+# first and the form with Shift second.
  // The symbols are those of a US keyboard. Where Shift makes no other symbol, as with A, F5,
  // Space or Print, there is one form, and a key without a Qt code gives an empty list.
  const Case cases[] = {
      {"ctrl+shift+3", {ctrl | '#', ctrl | shift | '3'}},
      {"ctrl+shift+0", {ctrl | ')', ctrl | shift | '0'}},
      {"option+shift+4", {alt | '$', alt | shift | '4'}},
      {"ctrl+shift+-", {ctrl | '_', ctrl | shift | '-'}},
      {"ctrl+shift+\\", {ctrl | '|', ctrl | shift | '\\'}},
      {"ctrl+shift+'", {ctrl | '"', ctrl | shift | '\''}},
      {"ctrl+shift+`", {ctrl | '~', ctrl | shift | '`'}},
      {"ctrl+3", {ctrl | '3'}},
      {"ctrl+shift+a", {ctrl | shift | 'A'}},
      {"cmd+shift+f5", {meta | shift | 0x01000034}},
      {"ctrl+shift+space", {ctrl | shift | 0x20}},
      {"ctrl+option+return", {ctrl | alt | 0x01000004}},
      {"ctrl+f12", {ctrl | 0x0100003B}},
      {"cmd+code106", {}},
      {"shift+print", {shift | 0x01000009}},
  };
  for (const Case& c : cases) {
    auto hotkey = Hotkey::parsing(c.shortcut);
    ASSERT_TRUE(hotkey) << c.shortcut;
    EXPECT_EQ(DesktopKeys::qtKeys(*hotkey), c.keys) << c.shortcut;
  }
}

}  // namespace
}  // namespace pictrove
