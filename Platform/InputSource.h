#pragma once
// Every click and key press on the desktop, whichever program it goes to,
// read without grabbing anything. Events reach the handlers on the GUI thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Core/Base/Geometry.h"
#include "Core/Hotkeys/HotkeyModifiers.h"

namespace pictrove {

struct InputClick {
  Point point;             // the window system's screen coordinates (origin top left, y down)
  bool secondary = false;  // a right click
  int clickCount = 1;      // 2 for the second press of a double click, and so on
};

struct InputKey {
  // A code no key of the key table has, for keys outside it.
  static constexpr std::uint32_t noKeyCode = 0xffffffff;
  std::uint32_t keyCode = noKeyCode;        // the stored key code of the key table
  HotkeyModifiers modifiers;                // held with the press
  std::optional<std::string> characters;    // the key's own characters, modifiers left aside
  std::optional<std::string> typed;         // what the press types
  std::int32_t focusPid = 0;                // the process of the window holding the keyboard; 0 unknown
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Starts reading; false when the desktop can't tell us. Repeats of a held
  // key are left out.
  virtual bool start(std::function<void(const InputClick&)> onClick, std::function<void(const InputKey&)> onKey) = 0;
  virtual void stop() = 0;
};

}  // namespace pictrove
