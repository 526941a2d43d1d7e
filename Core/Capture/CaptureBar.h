#pragma once
// The capture bar's buttons for a settings record, and what a key press does.
// Key codes are the macOS virtual key codes the rest of the shortcut code
// stores; CaptureBar::keyCode maps X11 keysyms onto them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Capture/CaptureBarItem.h"

namespace pictrove {

struct CapturePreferences;

struct CaptureBarButton {
  CaptureBarItem item = CaptureBarItem::area;
  // 1-based; also the button's digit key.
  int digit = 1;

  std::string id() const { return std::string(toString(item)); }
  friend bool operator==(const CaptureBarButton&, const CaptureBarButton&) = default;
};

struct CaptureBarCommand {
  enum class Kind { select, run, close, ignore };
  Kind kind = Kind::ignore;
  // 0-based button index, for `select` and `run`.
  int index = 0;

  static CaptureBarCommand select(int index) { return {Kind::select, index}; }
  static CaptureBarCommand run(int index) { return {Kind::run, index}; }
  static CaptureBarCommand close() { return {Kind::close, 0}; }
  static CaptureBarCommand ignore() { return {}; }
  friend bool operator==(const CaptureBarCommand&, const CaptureBarCommand&) = default;
};

namespace CaptureBar {

// Number row, then keypad; there is no key for 0.
inline constexpr std::array<std::pair<std::uint16_t, int>, 18> digitKeys{{
    {18, 1}, {19, 2}, {20, 3}, {21, 4}, {23, 5}, {22, 6}, {26, 7}, {28, 8}, {25, 9},
    {83, 1}, {84, 2}, {85, 3}, {86, 4}, {87, 5}, {88, 6}, {89, 7}, {91, 8}, {92, 9},
}};

std::vector<CaptureBarButton> buttons(const CapturePreferences& preferences);

CaptureBarCommand command(std::uint16_t keyCode, bool shift, int selected, int count);

// The key code of an X11 keysym the bar answers to; none for other keys.
std::optional<std::uint16_t> keyCode(std::uint32_t keysym);

// The key code of the digit key at this X keycode (evdev numbering), by its
// place on the keyboard whatever the layout prints on it, so that the number
// row works on AZERTY too; none for other keys.
std::optional<std::uint16_t> digitKeyCodeAt(std::uint32_t x11Keycode);

}  // namespace CaptureBar
}  // namespace pictrove
