#pragma once
#include <functional>

#include "Platform/Keyboard.h"

namespace pictrove {

class FakeKeyboard final : public Keyboard {
 public:
  HotkeyModifiers held;
  bool keyDown = false;
  bool canPost = true;
  int pastes = 0;
  // Asked on each read of the modifiers, before answering (a person letting go).
  std::function<void()> onRead;
  // The modifiers held when each paste was typed.
  std::vector<HotkeyModifiers> heldAtPaste;
  // Whether another key was down when each paste was typed.
  std::vector<bool> keyDownAtPaste;

  HotkeyModifiers heldModifiers() override {
    if (onRead) onRead();
    return held;
  }
  bool otherKeyDown() override { return keyDown; }
  bool canPostKeys() override { return canPost; }
  void postPaste() override {
    ++pastes;
    heldAtPaste.push_back(held);
    keyDownAtPaste.push_back(keyDown);
  }
};

}  // namespace pictrove
