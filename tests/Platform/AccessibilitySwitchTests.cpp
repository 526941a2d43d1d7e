#include <gtest/gtest.h>

#include "Platform/AccessibilitySwitch.h"
#include "Platform/Fake/FakeAccessibilityStatus.h"

namespace pictrove {
namespace {

TEST(AccessibilitySwitch, OnWhileAnyUserHoldsItAndOnlyOurOwnSwitchingIsUndone) {
  FakeAccessibilityStatus status;
  {
    AccessibilitySwitch on(status);
    on.hold("element", true);
    on.hold("recording", true);
    EXPECT_EQ(status.enabled, true);
    EXPECT_EQ(status.writes, 1);
    on.hold("element", false);
    EXPECT_EQ(status.enabled, true);
    on.hold("recording", false);
    EXPECT_EQ(status.enabled, false);
    on.hold("element", true);
  }
  // Dropped while held: put back.
  EXPECT_EQ(status.enabled, false);

  // A screen reader had it on: it stays on.
  status.enabled = true;
  status.writes = 0;
  {
    AccessibilitySwitch on(status);
    on.hold("element", true);
    on.hold("element", false);
  }
  EXPECT_EQ(status.enabled, true);
  EXPECT_EQ(status.writes, 0);

  // A session without the switch: nothing to do, nothing breaks.
  status.enabled.reset();
  AccessibilitySwitch none(status);
  none.hold("element", true);
  EXPECT_TRUE(none.isHeld());
  EXPECT_EQ(status.writes, 0);
}

}  // namespace
}  // namespace pictrove
