/*
 * Checks what is kept from a single press during a recording: where a click lands, whether a key
 * is logged at all, and which element on screen gives the click its label. The tests share no
 * state, and each one runs a table whose first field says what the row is about and is printed on
 * failure. A last test covers the system name read from os-release text.
 */
#include <gtest/gtest.h>

#include "Core/Hotkeys/HotkeyKey.h"
#include "Core/Repro/OsRelease.h"
#include "Core/Repro/ReproElement.h"
#include "Core/Repro/ReproPress.h"

namespace pictrove {
namespace {

using ReproPress::Focus;

TEST(ReproPress, ClicksLandInTheRecordedAreaWithHalvesRoundedAwayFromZero) {
  // Primary 1000×800 at the origin; a secondary 600×500 to its left, tops aligned.
  const Rect primary(0, 0, 1000, 800), left(-600, 300, 600, 500);
  struct Case {
    const char* what;
    Point pointer;  // screen points, y down from the primary's top
    Rect display;
    // Measured from the top left corner of its display with y going down, unlike the display
    // rectangle itself.
    Rect recorded;
    ReproPress::Place expected;
  };
  // The result is the pointer minus the display's corner minus the area's corner. For the last row
  // x is 20 + 600 - 0 = 620, past the width of 600, so it's outside but still reported. Left and
  // top edges belong to the area, right and bottom don't: 400 is already outside an area from 100
  // that is 300 wide. For the halves, 10.5 becomes 11 and -0.5 becomes -1.
  const Case cases[] = {
      {"inside an area", {150, 120}, primary, Rect(100, 100, 300, 200), {50, 20, true}},
      {"the area's right edge is outside", {400, 150}, primary, Rect(100, 100, 300, 200), {300, 50, false}},
      {"the area's bottom edge is outside", {150, 300}, primary, Rect(100, 100, 300, 200), {50, 200, false}},
      {"the area's top-left corner is inside", {100, 100}, primary, Rect(100, 100, 300, 200), {0, 0, true}},
      {"a half goes up", {110.5, 100}, primary, Rect(100, 100, 300, 200), {11, 0, true}},
      {"a negative half goes down", {99.5, 100}, primary, Rect(100, 100, 300, 200), {-1, 0, false}},
      {"a secondary display left of the primary", {-500, 50}, left, Rect(0, 0, 600, 500), {100, 50, true}},
      {"the primary seen from the secondary", {20, 50}, left, Rect(0, 0, 600, 500), {620, 50, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReproPress::place(c.pointer, 800, c.display, c.recorded), c.expected) << c.what;
}

TEST(ReproPress, OnlyShortcutsAndNamedKeysAreLoggedAndNeverWhereAPasswordMayGoIn) {
  // The lookup result is used unchecked, so the tables may hold only key names that HotkeyKey
  // knows.
  auto code = [](const char* name) { return HotkeyKey::named(name)->code; };
  const auto none = HotkeyModifiers::none(), shift = HotkeyModifiers::shift(), ctrl = HotkeyModifiers::control(),
             command = HotkeyModifiers::command();
  struct Case {
    const char* what;
    std::uint32_t key;
    HotkeyModifiers modifiers;
    std::string characters;
    Focus focus;
    bool repeat;
    std::optional<std::string> keyName;  // none: nothing logged
  };
  // Three things can stop a key from being logged: it's an automatic repeat, it's plain text, or
  // the focus may be a password field. Named keys such as Return pass without modifiers when the
  // focus is known, but with unknown focus a shortcut modifier is needed, because Return may be
  // the end of a typed password.
  const Case cases[] = {
      {"a letter alone types", code("s"), none, "s", Focus::other, false, std::nullopt},
      {"shift alone still types", code("s"), shift, "s", Focus::other, false, std::nullopt},
      {"command-S", code("s"), command, "s", Focus::other, false, "s"},
      {"control-S", code("s"), ctrl, "s", Focus::other, false, "s"},
      {"F5 alone", code("f5"), none, "", Focus::other, false, "f5"},
      {"Return alone", code("return"), none, "\r", Focus::other, false, "return"},
      {"a held key's repeats", code("return"), none, "\r", Focus::other, true, std::nullopt},
      {"a password field hides even shortcuts", code("s"), ctrl, "s", Focus::password, false, std::nullopt},
      {"a password field hides Return", code("return"), none, "\r", Focus::password, false, std::nullopt},
      {"unknown focus keeps shortcuts", code("s"), ctrl, "s", Focus::unknown, false, "s"},
      {"unknown focus drops Return, which may end a password", code("return"), none, "\r", Focus::unknown, false,
       std::nullopt},
  };
  for (const Case& c : cases) {
    auto event = ReproPress::key(c.key, c.modifiers, c.characters, c.focus, c.repeat, 4.5);
    // A row where logging happens against expectation, or fails to happen, ends the test here.
    // Rows that expect nothing then skip the field checks below.
    ASSERT_EQ(event.has_value(), c.keyName.has_value()) << c.what;
    if (!event) continue;
    EXPECT_EQ(event->kind, ReproEvent::Kind::key) << c.what;
    EXPECT_EQ(event->time, 4.5) << c.what;
    EXPECT_EQ(event->keyName, c.keyName) << c.what;
    // Checked only for being present and not empty, which matters for F5: it sends no characters,
    // so its shown text has to come from elsewhere.
    EXPECT_TRUE(event->keys && !event->keys->empty()) << c.what;
    EXPECT_EQ(event->modifiers, ReproEvent::modifierNames(c.modifiers)) << c.what;
  }
}

TEST(ReproElement, MutePiecesBorrowTheLabelOfUpToThreeAncestors) {
  auto node = [](std::string role, std::optional<std::string> name = std::nullopt,
                 std::optional<std::string> subrole = std::nullopt) {
    return AccessibilityNode{std::move(role), std::move(subrole), std::move(name), Rect()};
  };
  struct Case {
    const char* what;
    // Ordered from the element under the pointer outwards to its ancestors.
    std::vector<AccessibilityNode> chain;
    ReproElement expected;
  };
  // Only unlabelled pieces such as text, images and groups look outwards, and then the role and
  // subrole come from the ancestor along with the label. If three ancestors give none, the result
  // goes back to the first element's own role. Blanks don't count as a label, but a real label is
  // returned untrimmed, as " Go " shows. A text field stops the search at once, so it doesn't take
  // the name of a button around it.
  const Case cases[] = {
      {"text inside a button names the button",
       {node("AXStaticText"), node("AXButton", "Save")},
       {"AXButton", std::nullopt, "Save"}},
      {"a titled element is itself",
       {node("AXCheckBox", "Wrap", "AXToggle"), node("AXGroup", "Options")},
       {"AXCheckBox", "AXToggle", "Wrap"}},
      {"three unlabelled groups end the search before the fourth ancestor",
       {node("AXImage", std::nullopt, "AXIcon"), node("AXGroup"), node("AXGroup"), node("AXGroup"),
        node("AXWindow", "Far")},
       {"AXImage", "AXIcon", std::nullopt}},
      {"a label of blanks is none",
       {node("AXStaticText", " \n\t"), node("AXButton", " Go ")},
       {"AXButton", std::nullopt, " Go "}},
      {"an unlabelled element of another role stops at once",
       {node("AXTextField"), node("AXButton", "Save")},
       {"AXTextField", std::nullopt, std::nullopt}},
      {"no element", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReproElement::labelled(c.chain), c.expected) << c.what;
}

TEST(OsRelease, ThePrettyNameElseNameAndVersion) {
  // The pretty name wins although NAME comes first in the text.
  EXPECT_EQ(OsRelease::name("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
            "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(OsRelease::name("# comment\nNAME=Fedora\nVERSION='40 (Workstation)'\n"), "Fedora 40 (Workstation)");
  // Escaped quotes are unescaped and the carriage return before the newline is dropped.
  EXPECT_EQ(OsRelease::name("PRETTY_NAME=\"Say \\\"hi\\\"\"\r\n"), "Say \"hi\"");
  EXPECT_EQ(OsRelease::name(""), "Linux");
}

}  // namespace
}  // namespace pictrove
