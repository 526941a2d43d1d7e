#pragma once
// Keeps asking the window system for a window's keyboard focus until it has
// it, and says when the window, after having had the focus, loses it. For the
// frameless panels that act on keys: the palette, the capture bar and the
// scrolling capture's controls.
#include <cstdint>
#include <functional>

#include "App/Shell/Retrying.h"

class QWidget;

namespace pictrove {

class OwnWindows;

class KeyFocus {
 public:
  explicit KeyFocus(QWidget& window);

  // Told once the window, after having had the focus, loses it while shown.
  std::function<void()> onResign;

  // Shows the window and asks for the focus as of the key press at `time`
  // (0: now).
  void present(OwnWindows& windows, std::uint32_t time);
  // Called from the window's changeEvent on an ActivationChange.
  void activationChanged();

 private:
  bool activate();

  QWidget& window_;
  Retrying retry_;
  std::uint32_t time_ = 0;
  OwnWindows* windows_ = nullptr;
  bool hadFocus_ = false;
};

}  // namespace pictrove
