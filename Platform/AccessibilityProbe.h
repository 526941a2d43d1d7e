#pragma once
// What the desktop lets Pictrove do with other programs' windows and keys.
#include <functional>

namespace pictrove {

class AccessibilityProbe {
 public:
  virtual ~AccessibilityProbe() = default;

  // Posting key and pointer events and reading keys; X11 asks no permission.
  virtual bool canPostEvents() const = 0;
  // Whether the accessibility bus (AT-SPI) answers, which element captures
  // and the names of repro steps need: as last heard, never waiting for it.
  virtual bool elementsAnswer() const = 0;
  // Asks again; `heard` runs on the GUI thread once the bus answered or
  // kept silent too long.
  virtual void askAgain(std::function<void()> heard) = 0;
};

}  // namespace pictrove
