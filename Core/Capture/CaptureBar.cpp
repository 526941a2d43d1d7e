/*
 * Turns settings into the capture bar's buttons and key presses into commands for them. buttons()
 * filters the items and numbers what remains; command() takes a macOS key code with the selected
 * index and the button count, and returns what to do without changing anything itself. On X11,
 * keyCode() and digitKeyCodeAt() translate a keysym or a key position into the codes that
 * command() understands.
 */
#include "Core/Capture/CaptureBar.h"

#include <algorithm>

#include "Core/Settings/CapturePreferences.h"

namespace pictrove::CaptureBar {

namespace {

enum KeyCode : std::uint16_t {
  returnKey = 36,
  tab = 48,
  space = 49,
  escape = 53,
  keypadEnter = 76,
  leftArrow = 123,
  rightArrow = 124,
  downArrow = 125,
  upArrow = 126,
};

bool shown(CaptureBarItem item, const CapturePreferences& preferences) {
  switch (item) {
    case CaptureBarItem::element: return preferences.elementCapture.enabled;
    case CaptureBarItem::scrolling: return preferences.captureModes.scrolling;
    case CaptureBarItem::captureText: return preferences.captureModes.captureText;
    default: return true;
  }
}

}  // namespace

std::vector<CaptureBarButton> buttons(const CapturePreferences& preferences) {
  std::vector<CaptureBarButton> out;
  for (CaptureBarItem item : allCases<CaptureBarItem>()) {
    if (!shown(item, preferences)) continue;
    // The timer has no action, so this test does not apply to it.
    if (auto id = action(item); id && !preferences.actions.isOn(*id)) continue;
    // Digits follow the buttons kept, not the enum: with just the element button hidden, scrolling
    // gets 4 instead of 5.
    out.push_back({item, static_cast<int>(out.size()) + 1});
  }
  return out;
}

CaptureBarCommand command(std::uint16_t keyCode, bool shift, int selected, int count) {
  // Leaving early with no buttons keeps clamp's limits in order and avoids a remainder by zero.
  if (count <= 0) return keyCode == escape ? CaptureBarCommand::close() : CaptureBarCommand::ignore();
  int current = std::clamp(selected, 0, count - 1);
  // Adding count keeps the left side from going negative: with 8 buttons, the one before index 0
  // is 7.
  int next = (current + 1) % count, previous = (current - 1 + count) % count;
  switch (keyCode) {
    case returnKey:
    case space:
    case keypadEnter: return CaptureBarCommand::run(current);
    case tab: return CaptureBarCommand::select(shift ? previous : next);
    case leftArrow:
    case upArrow: return CaptureBarCommand::select(previous);
    case rightArrow:
    case downArrow: return CaptureBarCommand::select(next);
    case escape: return CaptureBarCommand::close();
    default: break;
  }
  // Digits are 1-based and indexes 0-based: key code 23 means digit 5 and runs index 4, or is
  // ignored with fewer than five buttons.
  for (auto [code, digit] : digitKeys)
    if (code == keyCode) return digit <= count ? CaptureBarCommand::run(digit - 1) : CaptureBarCommand::ignore();
  return CaptureBarCommand::ignore();
}

std::optional<std::uint16_t> keyCode(std::uint32_t keysym) {
  struct Row {
    std::uint32_t keysym;
    std::uint16_t code;
  };
  static constexpr Row rows[] = {
      {0xff0d, returnKey},  {0x0020, space},     {0xff8d, keypadEnter}, {0xff09, tab},
      {0xfe20, tab},        // Shift-Tab arrives as ISO_Left_Tab
      {0xff1b, escape},     {0xff51, leftArrow}, {0xff52, upArrow},     {0xff53, rightArrow},
      {0xff54, downArrow},  {0x0031, 18},        {0x0032, 19},          {0x0033, 20},
      {0x0034, 21},         {0x0035, 23},        {0x0036, 22},          {0x0037, 26},
      {0x0038, 28},         {0x0039, 25},        {0xffb1, 83},          {0xffb2, 84},
      {0xffb3, 85},         {0xffb4, 86},        {0xffb5, 87},          {0xffb6, 88},
      {0xffb7, 89},         {0xffb8, 91},        {0xffb9, 92},
  };
  for (const auto& r : rows)
    if (r.keysym == keysym) return r.code;
  return std::nullopt;
}

std::optional<std::uint16_t> digitKeyCodeAt(std::uint32_t x11Keycode) {
  // Number row 1…9, then the keypad's 1…9 (whether Num Lock is on or not).
  static constexpr std::pair<std::uint32_t, std::uint16_t> places[] = {
      {10, 18}, {11, 19}, {12, 20}, {13, 21}, {14, 23}, {15, 22}, {16, 26}, {17, 28}, {18, 25},
      {87, 83}, {88, 84}, {89, 85}, {83, 86}, {84, 87}, {85, 88}, {79, 89}, {80, 91}, {81, 92},
  };
  for (auto [place, code] : places)
    if (place == x11Keycode) return code;
  return std::nullopt;
}

}  // namespace pictrove::CaptureBar
