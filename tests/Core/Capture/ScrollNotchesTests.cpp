#include <gtest/gtest.h>

#include "Core/Capture/ScrollNotches.h"

namespace pictrove {
namespace {

TEST(ScrollNotches, TurnsOneNotchUntilItHasSeenHowFarOneGoes) {
  ScrollNotches n;
  EXPECT_EQ(n.next(320, 800), 1);
  n.turned(1);
  n.appended(60);
  EXPECT_EQ(n.pixelsPerNotch, 60);
  EXPECT_EQ(n.pending, 0);
  // 320 px is 5.33 notches of 60: the closest count.
  EXPECT_EQ(n.next(320, 800), 5);
}

TEST(ScrollNotches, ChoosesTheClosestCountAndAlwaysLeavesOverlap) {
  struct Case {
    const char* name;
    double perNotch, wanted;
    int frameHeight, expected;
  };
  const Case cases[] = {
      {"rounds down", 60, 320, 800, 5},
      {"rounds up", 60, 340, 800, 6},
      {"at least one", 100, 20, 800, 1},
      {"never more than half a frame", 60, 800, 300, 2},
      {"one even when a notch is taller than half a frame", 500, 800, 300, 1},
  };
  for (const Case& c : cases) {
    ScrollNotches n;
    n.pixelsPerNotch = c.perNotch;
    EXPECT_EQ(n.next(c.wanted, c.frameHeight), c.expected) << c.name;
  }
}

TEST(ScrollNotchesLearning, KeepsTheLargestMoveAndIgnoresRowsNobodyTurnedFor) {
  ScrollNotches n;
  n.turned(2);
  n.appended(120);
  EXPECT_EQ(n.pixelsPerNotch, 60);
  // The page's end stops a scroll short: that doesn't shrink the notch.
  n.turned(5);
  n.appended(100);
  EXPECT_EQ(n.pixelsPerNotch, 60);
  // Rows the person scrolled by hand teach nothing.
  n.appended(400);
  EXPECT_EQ(n.pixelsPerNotch, 60);
  // A frame that matched nothing forgets what was turned for it.
  n.turned(3);
  n.lost();
  n.appended(900);
  EXPECT_EQ(n.pixelsPerNotch, 60);
}

}  // namespace
}  // namespace pictrove
