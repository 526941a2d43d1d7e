#pragma once
// What the keyboard is doing now, read without grabbing anything, and a
// paste typed for the person.
#include <functional>
#include <memory>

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

// A keyboard opened at its first question: on X11 it is a connection of its
// own, which nothing need wait for until a key is read or typed. One that
// can't be opened reads as no keyboard.
class KeyboardOnFirstUse final : public Keyboard {
 public:
  explicit KeyboardOnFirstUse(std::function<std::unique_ptr<Keyboard>()> open) : open_(std::move(open)) {}
  bool isOpen() const { return keyboard_ != nullptr; }
  HotkeyModifiers heldModifiers() override { return keyboard().heldModifiers(); }
  bool otherKeyDown() override { return keyboard().otherKeyDown(); }
  bool canPostKeys() override { return keyboard().canPostKeys(); }
  void postPaste() override { keyboard().postPaste(); }

 private:
  Keyboard& keyboard() {
    if (!keyboard_) {
      if (open_) keyboard_ = open_();
      if (!keyboard_) keyboard_ = std::make_unique<NoKeyboard>();
    }
    return *keyboard_;
  }

  std::function<std::unique_ptr<Keyboard>()> open_;
  std::unique_ptr<Keyboard> keyboard_;
};

}  // namespace pictrove
