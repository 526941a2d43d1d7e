/*
 * Holds the accessibility switch in memory: while `enabled` has no value, `setEnabled` returns
 * false and neither changes nor counts anything.
 */
#pragma once
#include "Platform/AccessibilityStatus.h"

namespace pictrove {

class FakeAccessibilityStatus final : public AccessibilityStatus {
 public:
  std::optional<bool> enabled = false;  // none: the session has no switch
  int writes = 0;

  std::optional<bool> isEnabled() override { return enabled; }
  bool setEnabled(bool on) override {
    if (!enabled) return false;
    ++writes;
    enabled = on;
    return true;
  }
};

}  // namespace pictrove
