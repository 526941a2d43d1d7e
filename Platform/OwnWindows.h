#pragma once
// What the window system lets us do with our own windows: take the focus
// for one the person just asked for, keep one on every workspace, and put
// one where we say.
#include <cstdint>

class QWindow;

namespace pictrove {

class OwnWindows {
 public:
  virtual ~OwnWindows() = default;
  // Asks for the keyboard focus as of the key press at `pressTime` (the
  // hot key backend's; 0: now). False when it can't be asked.
  virtual bool activate(QWindow& window, std::uint32_t pressTime) = 0;
  // Keeps the window on every workspace; nothing where there is no way.
  virtual void showOnAllDesktops(QWindow& window) = 0;
  // Whether a window goes where it is put; otherwise the desktop places it
  // and a window over a whole display is shown full screen on it.
  virtual bool placesWindows() const = 0;
};

}  // namespace pictrove
