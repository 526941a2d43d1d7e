/*
 * Answers from two flags a test sets; `askAgain` calls `heard` before it returns, so no event loop
 * is needed.
 */
#pragma once
#include "Platform/AccessibilityProbe.h"

namespace pictrove {

class FakeAccessibilityProbe final : public AccessibilityProbe {
 public:
  bool postsEvents = true;
  bool answers = false;

  bool canPostEvents() const override { return postsEvents; }
  bool elementsAnswer() const override { return answers; }
  void askAgain(std::function<void()> heard) override { heard(); }
};

}  // namespace pictrove
