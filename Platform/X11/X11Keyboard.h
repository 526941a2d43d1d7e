#pragma once
#include <memory>

#include "Platform/Keyboard.h"

namespace pictrove {

class X11Connection;

// The X server's keyboard: the XKB state's held modifiers, the key map of
// keys down (X keeps no count of key presses), and XTEST for typing.
class X11Keyboard final : public Keyboard {
 public:
  // Nullptr when there is no X server or it lacks XKB.
  static std::unique_ptr<X11Keyboard> connect();
  ~X11Keyboard() override;

  HotkeyModifiers heldModifiers() override;
  bool otherKeyDown() override;
  bool canPostKeys() override;
  void postPaste() override;

 private:
  explicit X11Keyboard(std::unique_ptr<X11Connection> x);
  std::unique_ptr<X11Connection> x_;
  bool hasTest_ = false;
};

}  // namespace pictrove
