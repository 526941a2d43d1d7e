#pragma once
// What the desktop lets Pictrove do with other programs' windows and keys.

namespace pictrove {

class AccessibilityProbe {
 public:
  virtual ~AccessibilityProbe() = default;

  // Posting key and pointer events and reading keys; X11 asks no permission.
  virtual bool canPostEvents() const = 0;
  // Whether the accessibility bus (AT-SPI) answers, which element captures
  // and the names of repro steps need.
  virtual bool elementsAnswer() const = 0;
};

}  // namespace pictrove
