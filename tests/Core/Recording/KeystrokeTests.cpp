/*
 * Covers what a recording shows for key presses, from the text of one press through the label's
 * position to the joining of presses into words, and also the focus shortcut names and the
 * countdown. KeystrokeLabel::piece yields the KeystrokePiece type that KeystrokeStream::add takes
 * together with a time; the stream test builds its pieces by hand. The stream is the one object
 * here that keeps state between calls, so the order and times of its add calls matter. The other
 * helpers are called as statics and answer from their arguments alone.
 */
#include <gtest/gtest.h>

#include "Core/Recording/FocusShortcuts.h"
#include "Core/Recording/KeystrokeLabel.h"
#include "Core/Recording/KeystrokeLabelPlacement.h"
#include "Core/Recording/KeystrokeStream.h"
#include "Core/Recording/RecordingCountdown.h"
#include "Core/Base/Unicode.h"

namespace pictrove {
namespace {

using M = HotkeyModifiers;
// The last two keys have no name of their own in the label code, so the rows using them must get
// their text from the characters passed in.
constexpr std::uint32_t keyA = 0, keyS = 1, key4 = 21, keyReturn = 36, keyTab = 48, keySpace = 49, keyEscape = 53,
                        keyDelete = 51, keyUp = 126, keyF5 = 96, keyF12 = 111, keypadDecimal = 65, isoSection = 10;

TEST(KeystrokeLabel, WhatOneKeyPressShows) {
  struct Case {
    const char* what;
    std::uint32_t keyCode;
    HotkeyModifiers modifiers;
    // For a shifted letter the two differ: characters holds "a" while typed holds "A". Shortcut
    // labels draw on the first and typed text on the second.
    std::optional<std::string> characters, typed;
    bool showAllKeys, secureInput;
    std::optional<KeystrokePiece> expected;
  };
  // Secure input overrides everything, even showAllKeys. Otherwise Super, Ctrl or Alt makes a
  // press a shortcut, shown whether or not typing is on, while Shift alone leaves a letter as
  // typing. Named keys such as Return show either way, but a plain space counts as typing and
  // appears as U+2423. The flag in the expected piece is true for typed text, which is what the
  // stream may join. Blank, control and line-break characters give no piece.
  const Case cases[] = {
      {"secure input hides shortcuts", keyS, M::command(), "s", "s", true, true, std::nullopt},
      {"secure input hides typing", keyA, M::none(), "a", "a", true, true, std::nullopt},
      {"secure input hides special keys", keyReturn, M::none(), "\r", "\r", true, true, std::nullopt},
      {"command letter", keyS, M::command(), "s", "s", false, false, KeystrokePiece{"Super+S", false}},
      {"all four modifiers", key4, M{15}, "4", "4", false, false, KeystrokePiece{"Ctrl+Alt+Shift+Super+4", false}},
      {"plain letter, typing off", keyA, M::none(), "a", "a", false, false, std::nullopt},
      {"plain letter, typing on", keyA, M::none(), "a", "a", true, false, KeystrokePiece{"a", true}},
      {"shift letter is typing", keyA, M::shift(), "a", "A", true, false, KeystrokePiece{"A", true}},
      {"shift letter, typing off", keyA, M::shift(), "a", "A", false, false, std::nullopt},
      {"return", keyReturn, M::none(), "\r", "\r", false, false, KeystrokePiece{"Return", false}},
      {"tab", keyTab, M::none(), "\t", "\t", false, false, KeystrokePiece{"Tab", false}},
      {"escape", keyEscape, M::none(), std::nullopt, std::nullopt, false, false, KeystrokePiece{"Esc", false}},
      {"delete", keyDelete, M::none(), std::nullopt, std::nullopt, false, false, KeystrokePiece{"Backspace", false}},
      {"shift arrow", keyUp, M::shift(), std::nullopt, std::nullopt, false, false, KeystrokePiece{"Shift+Up", false}},
      {"function key", keyF5, M::none(), std::nullopt, std::nullopt, false, false, KeystrokePiece{"F5", false}},
      {"last function key", keyF12, M::none(), std::nullopt, std::nullopt, false, false, KeystrokePiece{"F12", false}},
      {"space, typing on", keySpace, M::none(), " ", " ", true, false, KeystrokePiece{"\u2423", true}},
      {"space, typing off", keySpace, M::none(), " ", " ", false, false, std::nullopt},
      {"shift space", keySpace, M::shift(), " ", " ", true, false, KeystrokePiece{"\u2423", true}},
      {"option space is a shortcut", keySpace, M::option(), " ", " ", true, false, KeystrokePiece{"Alt+Space", false}},
      {"unknown key with command", keypadDecimal, M::command(), "é", "é", false, false,
       KeystrokePiece{"Super+É", false}},
      {"unknown key, blank characters", keypadDecimal, M::command(), " ", " ", true, false, std::nullopt},
      {"unknown key, line break", keypadDecimal, M::control(), "\n", "\n", true, false, std::nullopt},
      {"unknown key, no characters", keypadDecimal, M::command(), std::nullopt, std::nullopt, true, false, std::nullopt},
      {"unknown key typed", isoSection, M::none(), "§", "§", true, false, KeystrokePiece{"§", true}},
      {"only the first character", isoSection, M::none(), "ab", "ab", true, false, KeystrokePiece{"a", true}},
      {"whole grapheme", isoSection, M::none(), "e\u0301", "e\u0301x", true, false,
       KeystrokePiece{"e\u0301", true}},
      {"typed line break", isoSection, M::none(), std::nullopt, "\u2028", true, false, std::nullopt},
      {"typed control character", isoSection, M::none(), std::nullopt, "\x7F", true, false, std::nullopt},
      {"nothing typed", isoSection, M::none(), std::nullopt, "", true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeystrokeLabel::piece(c.keyCode, c.modifiers, c.characters, c.typed, c.showAllKeys, c.secureInput),
              c.expected)
        << c.what;
  }
  // The text function answers for shortcuts and not for typing, hence no label for Shift with a
  // letter.
  EXPECT_EQ(KeystrokeLabel::text(keyS, M::command(), "s"), "Super+S");
  EXPECT_EQ(KeystrokeLabel::text(keyA, M::shift(), "a"), std::nullopt);
}

TEST(KeystrokeLabelPlacement, TheLabelSitsInsideWhatIsRecorded) {
  struct Case {
    const char* what;
    Size label;
    Rect recorded;
    Rect expected;
  };
  // The label is centred across and keeps 90 below it: 1080 - 50 - 90 = 940. In the area 150 high
  // that would give y = 110, above the middle, so it is centred at 150 instead. A negative width
  // or height describes the same area from its opposite corner. A label that is too large
  // overflows evenly at the sides, but only upwards in height, so its bottom edge stays inside.
  const Case cases[] = {
      {"a whole display", {200, 50}, {0, 0, 1920, 1080}, {860, 940, 200, 50}},
      {"an area away from the display's bottom", {200, 50}, {90, 120, 920, 610}, {450, 590, 200, 50}},
      {"an area given from its bottom corner", {200, 50}, {1010, 730, -920, -610}, {450, 590, 200, 50}},
      {"an area too low for the gap: centred up and down", {200, 50}, {100, 100, 400, 150}, {200, 150, 200, 50}},
      {"a label wider than the area stays centred", {300, 50}, {100, 100, 200, 300}, {50, 260, 300, 50}},
      {"a label taller than the area sits on its bottom", {100, 80}, {0, 0, 400, 60}, {150, -20, 100, 80}},
  };
  for (const Case& c : cases) {
    Rect frame = KeystrokeLabelPlacement::frame(c.label, c.recorded);
    EXPECT_EQ(frame.origin, c.expected.origin) << c.what;
    EXPECT_EQ(frame.size, c.expected.size) << c.what;
  }
}

TEST(KeystrokeStream, JoinsQuickTypingAndKeepsItShort) {
  KeystrokeStream stream;
  auto typing = [](const char* text) { return KeystrokePiece{text, true}; };
  double t = 10;
  // The letters arrive 1.1 s apart, so the word spans 4.4 s by the time "o" is added at 14.4. It
  // still joins because the gap is measured from the previous piece, not from the start of the
  // word.
  for (const char* letter : {"h", "e", "l", "l"}) {
    stream.add(typing(letter), t);
    t += 1.1;
  }
  EXPECT_EQ(stream.add(typing("o"), t), "hello");
  EXPECT_EQ(stream.add(typing("x"), t + 1.2), "hellox");  // 1.2 s still joins
  EXPECT_EQ(stream.add(typing("y"), t + 2.5), "y");       // 1.3 s starts a new label
  EXPECT_EQ(stream.add(KeystrokePiece{"⌘S", false}, t + 2.6), "⌘S");
  // This flag is what separates "z" from the shortcut before it; the 0.1 s between them would be
  // short enough to join.
  EXPECT_FALSE(stream.typing);
  EXPECT_EQ(stream.add(typing("z"), t + 2.7), "z");  // a shortcut ends the word
  EXPECT_TRUE(stream.typing);

  KeystrokeStream longRun;
  std::string last;
  // Even steps add "a" and odd steps a two-byte "é", so a limit counted in bytes would give a
  // different result from one counted in graphemes. The 0.1 s steps keep it all one run.
  for (int i = 0; i < 30; ++i) last = longRun.add(typing(i % 2 ? "\u00E9" : "a"), i * 0.1);
  EXPECT_EQ(Unicode::graphemeCount(last), 24u);
  // Six graphemes are dropped, so the text begins with step 6, an "a". Three bytes cover that
  // letter and the two-byte "é" after it.
  EXPECT_EQ(last.substr(0, 3), "a\u00E9");  // the last 24 of 30 begin at the seventh
}

TEST(FocusShortcuts, RunArgumentsAndMissingNames) {
  using V = std::vector<std::string>;
  EXPECT_EQ(FocusShortcuts::runArguments("  \t\n"), std::nullopt);
  // The name stays one argument despite its inner spaces. The parentheses around V{...} are needed
  // because the macro would otherwise split at the comma inside the braces.
  EXPECT_EQ(FocusShortcuts::runArguments("  Pictrove Focus On \n"), (V{"run", "Pictrove Focus On"}));

  // The list mixes CRLF, LF, a bare CR and U+2028 as line ends, with blank lines and stray spaces,
  // and still holds just four names.
  const char* listed = "Morning\r\n  Pictrove Focus On\t\n\n\u2028Pictrove Focus Off\rLast";
  struct Case {
    V wanted;
    V missing;
  };
  // Both sides are trimmed, then compared as whole names with case respected, so a mere prefix
  // such as "Pictrove Focus" is missing. Missing names keep the order in which they were wanted.
  const Case cases[] = {
      {{"Pictrove Focus On", "Pictrove Focus Off"}, {}},
      {{" Pictrove Focus On ", "Last"}, {}},
      {{"pictrove focus on", "Evening", "Morning"}, {"pictrove focus on", "Evening"}},
      {{"Pictrove Focus"}, {"Pictrove Focus"}},
  };
  // The failure message reads wanted[0], so a row must want at least one name.
  for (const auto& c : cases) EXPECT_EQ(FocusShortcuts::missing(c.wanted, listed), c.missing) << c.wanted[0];
  EXPECT_EQ(FocusShortcuts::missing({"A", "B"}, ""), (V{"A", "B"}));
}

TEST(RecordingCountdown, TitlesAndTicks) {
  using V = std::vector<std::int64_t>;
  EXPECT_EQ(RecordingCountdown::title(0), "Off");
  EXPECT_EQ(RecordingCountdown::title(3), "3 s");
  // The countdown ends at 1 with no tick for zero, so the number of ticks equals the seconds
  // waited; zero or less gives no ticks.
  EXPECT_EQ(RecordingCountdown::ticks(5), (V{5, 4, 3, 2, 1}));
  EXPECT_EQ(RecordingCountdown::ticks(1), (V{1}));
  EXPECT_TRUE(RecordingCountdown::ticks(0).empty());
  EXPECT_TRUE(RecordingCountdown::ticks(-3).empty());
}

}  // namespace
}  // namespace pictrove
