// A keyboard opened at its first question, once, and no keyboard where none opens.
#include <gtest/gtest.h>

#include "Platform/Keyboard.h"

namespace pictrove {
namespace {

class CountingKeyboard final : public Keyboard {
 public:
  explicit CountingKeyboard(int& pastes) : pastes_(pastes) {}
  HotkeyModifiers heldModifiers() override { return HotkeyModifiers::command(); }
  bool otherKeyDown() override { return true; }
  bool canPostKeys() override { return true; }
  void postPaste() override { ++pastes_; }

 private:
  int& pastes_;
};

TEST(KeyboardOnFirstUse, OpensAtItsFirstQuestionAndOnlyOnce) {
  int opened = 0;
  int pastes = 0;
  KeyboardOnFirstUse keyboard([&]() -> std::unique_ptr<Keyboard> {
    ++opened;
    return std::make_unique<CountingKeyboard>(pastes);
  });
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(keyboard.isOpen());
  EXPECT_TRUE(keyboard.otherKeyDown());
  EXPECT_TRUE(keyboard.canPostKeys());
  EXPECT_EQ(keyboard.heldModifiers(), HotkeyModifiers::command());
  keyboard.postPaste();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(pastes, 1);
}

TEST(KeyboardOnFirstUse, OneThatDoesNotOpenReadsAsNoKeyboard) {
  int opened = 0;
  KeyboardOnFirstUse keyboard([&]() -> std::unique_ptr<Keyboard> {
    ++opened;
    return nullptr;
  });
  EXPECT_FALSE(keyboard.canPostKeys());
  EXPECT_FALSE(keyboard.otherKeyDown());
  EXPECT_TRUE(keyboard.heldModifiers().isEmpty());
  keyboard.postPaste();
  // Not asked again at each question: a server that refused stays refused.
  EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace pictrove
