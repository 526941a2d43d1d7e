#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include <QCoreApplication>

#include "Background/Background.h"
#include "Platform/Fake/FakeAccessibilityStatus.h"
#include "Platform/Linux/Accessibility/AccessibilitySwitch.h"

namespace pictrove {
namespace {

// The switch talks to the bus on its lane: waits until that lane ran dry.
void drained() {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ran = done->get_future();
  Background::run(Background::lane(AccessibilitySwitch::lane), [done] { done->set_value(); });
  ASSERT_EQ(ran.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// Non-owning: the fakes outlive the lane's work, which `drained` waits for.
std::shared_ptr<AccessibilityStatus> borrowed(AccessibilityStatus& status) {
  return {&status, [](AccessibilityStatus*) {}};
}

TEST(AccessibilitySwitch, OnWhileAnyUserHoldsItAndOnlyOurOwnSwitchingIsUndone) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  FakeAccessibilityStatus status;
  {
    AccessibilitySwitch on(borrowed(status));
    on.hold("element", true);
    on.hold("recording", true);
    drained();
    EXPECT_EQ(status.enabled, true);
    EXPECT_EQ(status.writes, 1);
    on.hold("element", false);
    drained();
    EXPECT_EQ(status.enabled, true);
    on.hold("recording", false);
    drained();
    EXPECT_EQ(status.enabled, false);
    on.hold("element", true);
  }
  // Dropped while held: put back.
  drained();
  EXPECT_EQ(status.enabled, false);

  // A screen reader had it on: it stays on.
  status.enabled = true;
  status.writes = 0;
  {
    AccessibilitySwitch on(borrowed(status));
    on.hold("element", true);
    on.hold("element", false);
  }
  drained();
  EXPECT_EQ(status.enabled, true);
  EXPECT_EQ(status.writes, 0);

  // A session without the switch: nothing to do, nothing breaks.
  status.enabled.reset();
  AccessibilitySwitch none(borrowed(status));
  none.hold("element", true);
  drained();
  EXPECT_TRUE(none.isHeld());
  EXPECT_EQ(status.writes, 0);
}

// A bus launcher that can't start the accessibility bus answers only after
// its time runs out: the caller has long gone on by then.
TEST(AccessibilitySwitch, ABusThatDoesntAnswerNeverHoldsTheCaller) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  struct Stuck final : AccessibilityStatus {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> gaveUp = false;
    std::optional<bool> isEnabled() override {
      if (released.wait_for(std::chrono::seconds(10)) != std::future_status::ready) gaveUp = true;
      return false;
    }
    bool setEnabled(bool) override { return true; }
  } status;
  {
    AccessibilitySwitch on(borrowed(status));
    on.hold("recording", true);
    on.hold("recording", false);
    status.release.set_value();
  }
  drained();
  EXPECT_FALSE(status.gaveUp) << "hold() waited for the bus";
}

}  // namespace
}  // namespace pictrove
