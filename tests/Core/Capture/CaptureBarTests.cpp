/*
 * Checks which buttons the capture bar offers and how keys act on them. The settings decide the
 * buttons, numbered from 1 without gaps; a key code, the selection and the button count then give
 * a command. Two more functions lead into the same key codes: one from X11 keysyms, the other from
 * X11 keycodes, so that digits work on layouts that print something else on those keys.
 */
#include <gtest/gtest.h>

#include "Core/Capture/CaptureBar.h"
#include "Core/Settings/CapturePreferences.h"

namespace pictrove {
namespace {

using Command = CaptureBarCommand;
using Item = CaptureBarItem;

// Pairs each button with its digit, so a comparison covers presence, order and numbering at once.
std::vector<std::pair<Item, int>> shown(const CapturePreferences& preferences) {
  std::vector<std::pair<Item, int>> out;
  for (const auto& b : CaptureBar::buttons(preferences)) out.emplace_back(b.item, b.digit);
  return out;
}

TEST(CaptureBar, ShowsTheButtonsTheSettingsAllow) {
  CapturePreferences allOn;
  allOn.elementCapture.enabled = true;
  allOn.captureModes.scrolling = true;
  allOn.captureModes.captureText = true;
  CapturePreferences noRecord = allOn;
  // The last name has no effect: the self-timer button belongs to no action, so it can't be turned
  // off this way and stays in the expected list.
  noRecord.actions.disabled = {"recordScreen", "captureText", "selfTimer"};
  CapturePreferences noArea;
  noArea.actions.disabled = {"captureArea"};
  struct Case {
    const char* name;
    CapturePreferences preferences;
    std::vector<std::pair<Item, int>> expected;
  };
  const Case cases[] = {
      {"every mode off",
       {},
       {{Item::area, 1}, {Item::window, 2}, {Item::fullScreen, 3}, {Item::record, 4}, {Item::selfTimer, 5}}},
      {"every mode on",
       allOn,
       {{Item::area, 1},
        {Item::window, 2},
        {Item::fullScreen, 3},
        {Item::element, 4},
        {Item::scrolling, 5},
        {Item::captureText, 6},
        {Item::record, 7},
        {Item::selfTimer, 8}}},
      {"actions turned off leave and renumber",
       noRecord,
       {{Item::area, 1},
        {Item::window, 2},
        {Item::fullScreen, 3},
        {Item::element, 4},
        {Item::scrolling, 5},
        {Item::selfTimer, 6}}},
      {"area turned off", noArea, {{Item::window, 1}, {Item::fullScreen, 2}, {Item::record, 3}, {Item::selfTimer, 4}}},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.preferences), c.expected) << c.name;
  EXPECT_EQ(CaptureBar::buttons({}).back().id(), "selfTimer");
  EXPECT_EQ(action(Item::captureText), ActionID("captureText"));
  EXPECT_EQ(action(Item::selfTimer), std::nullopt);
  EXPECT_EQ(title(Item::captureText), "Text");
}

TEST(CaptureBar, TurnsKeysIntoCommands) {
  // The selection and the indexes in commands count from 0, while digits count from 1, so digit 5
  // runs index 4.
  struct Case {
    const char* name;
    std::uint16_t key;
    bool shift;
    int selected, count;
    Command expected;
  };
  // Moving wraps around: from 4 of 5 to 0, and from 0 back to 4. Running limits a stale selection
  // to the buttons there are, so 9 becomes 4 and −3 becomes 0. A digit beyond the count is ignored
  // and not limited. With no buttons, only closing is left.
  const Case cases[] = {
      {"right wraps to the start", 124, false, 4, 5, Command::select(0)},
      {"down moves on", 125, false, 1, 5, Command::select(2)},
      {"left wraps to the end", 123, false, 0, 5, Command::select(4)},
      {"up moves back", 126, false, 3, 5, Command::select(2)},
      {"tab moves on", 48, false, 4, 5, Command::select(0)},
      {"shift-tab wraps back", 48, true, 0, 5, Command::select(4)},
      {"shift only matters for tab", 124, true, 0, 5, Command::select(1)},
      {"return runs the clamped selection", 36, false, 9, 5, Command::run(4)},
      {"space runs", 49, false, -3, 5, Command::run(0)},
      {"keypad enter runs", 76, false, 2, 5, Command::run(2)},
      {"escape closes", 53, false, 0, 5, Command::close()},
      {"row digit 7 beyond the count", 26, false, 0, 5, Command::ignore()},
      {"row digit 5 (code 23)", 23, false, 0, 5, Command::run(4)},
      {"keypad digit 3", 85, false, 0, 5, Command::run(2)},
      {"keypad digit 8 (code 91)", 91, false, 0, 8, Command::run(7)},
      {"digit 0 means nothing", 29, false, 0, 5, Command::ignore()},
      {"other keys", 0, false, 0, 5, Command::ignore()},
      {"no buttons: escape closes", 53, false, 0, 0, Command::close()},
      {"no buttons: return ignored", 36, false, 0, 0, Command::ignore()},
      {"one button wraps to itself", 124, false, 0, 1, Command::select(0)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CaptureBar::command(c.key, c.shift, c.selected, c.count), c.expected) << c.name;
}

TEST(CaptureBar, MapsKeysymsOntoKeyCodes) {
  struct Case {
    std::uint32_t keysym;
    std::optional<std::uint16_t> code;
  };
  // The codes don't follow the digits' order, so each is listed by itself. The keysym 0x35 is "5"
  // and gives 23, which the command test reads as digit 5; "0" and letters have none.
  const Case cases[] = {{0xff0d, 36}, {0xfe20, 48}, {0x35, 23}, {0xffb8, 91}, {0xff1b, 53}, {0x30, std::nullopt},
                        {0x61, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(CaptureBar::keyCode(c.keysym), c.code) << std::hex << c.keysym;
  // Every digit key the bar knows has a keysym.
  int mapped = 0;
  // Goes through every 16-bit keysym and counts those that reach a digit key. The total of 18 is 1
  // to 9 on the row and on the keypad; one missing or one mapped twice would change it.
  for (std::uint32_t keysym = 0; keysym <= 0xffff; ++keysym)
    if (auto code = CaptureBar::keyCode(keysym))
      for (auto [digitCode, digit] : CaptureBar::digitKeys) mapped += digitCode == *code;
  EXPECT_EQ(mapped, 18);
}

TEST(CaptureBar, FindsDigitsByTheirPlaceWhateverTheLayoutPrints) {
  // Keycodes 10 to 18 are the row's 1 to 9, so 14 is the fifth key and gives 23, the same code as
  // the keysym of "5". A letter's place and 0 give nothing.
  struct Case {
    std::uint32_t x11Keycode;
    std::optional<std::uint16_t> code;
  };
  // 11 is the number row's 2 (é on AZERTY), 88 the keypad's 2, 19 the row's 0.
  const Case cases[] = {{10, 18}, {11, 19}, {14, 23}, {18, 25}, {88, 84}, {80, 91}, {19, std::nullopt},
                        {38, std::nullopt}, {0, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(CaptureBar::digitKeyCodeAt(c.x11Keycode), c.code) << c.x11Keycode;
  // Each digit of the row and the keypad has its place.
  int digits = 0;
  // X11 keycodes end at 255, so this covers them all.
  for (std::uint32_t keycode = 0; keycode < 256; ++keycode) digits += CaptureBar::digitKeyCodeAt(keycode).has_value();
  EXPECT_EQ(digits, 18);
}

}  // namespace
}  // namespace pictrove
