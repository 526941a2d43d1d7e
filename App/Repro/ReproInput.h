#pragma once
// Presses the person makes in other programs while a recording runs, as the
// repro recorder takes them. The desktop's input source reports through it;
// tests hand in their own.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Core/Base/Geometry.h"
#include "Core/Hotkeys/HotkeyModifiers.h"
#include "Core/Repro/ReproPress.h"

namespace pictrove {

struct ReproPointerPress {
  bool right = false;
  // The window system's screen points: origin at the primary display's
  // top-left, y down.
  Point at;
  // 2 for the second press of a double click, and so on.
  int clickCount = 1;
};

struct ReproKeyPress {
  // The key table's code and the modifiers held, as the global shortcuts use them.
  std::uint32_t keyCode = 0;
  HotkeyModifiers modifiers;
  // What the key types without modifiers.
  std::optional<std::string> characters;
  bool isRepeat = false;
  // Whether the focused object may be a password field; unknown unless the
  // accessibility bus said otherwise for the window holding the focus.
  ReproPress::Focus focus = ReproPress::Focus::unknown;
};

class ReproInput {
 public:
  using Clicks = std::function<void(const ReproPointerPress&)>;
  using Keys = std::function<void(const ReproKeyPress&)>;

  virtual ~ReproInput() = default;

  // Reports left and right presses, and key presses when `keys` is set, on
  // the GUI thread until stop().
  virtual void start(Clicks clicks, Keys keys) = 0;
  virtual void stop() = 0;
};

}  // namespace pictrove
