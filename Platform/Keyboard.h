#pragma once
// What the keyboard is doing now, read without grabbing anything, and a
// paste typed for the person.
#include "Core/Hotkeys/HotkeyModifiers.h"

namespace pictrove {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The modifiers held down now (Caps Lock and the like don't count).
  virtual HotkeyModifiers heldModifiers() = 0;
  // Whether a key other than a modifier is down now.
  virtual bool otherKeyDown() = 0;
  // Whether key presses can be typed for the person.
  virtual bool canPostKeys() = 0;
  // Types Ctrl+V into the focused window: modifiers still held are let go
  // for it and pressed again after.
  virtual void postPaste() = 0;
};

}  // namespace pictrove

namespace pictrove {

// Where there is no keyboard to read: nothing held, nothing typed.
class NoKeyboard final : public Keyboard {
 public:
  HotkeyModifiers heldModifiers() override { return {}; }
  bool otherKeyDown() override { return false; }
  bool canPostKeys() override { return false; }
  void postPaste() override {}
};

}  // namespace pictrove
