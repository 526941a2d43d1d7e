/*
 * Pins when a new history limit has to be confirmed first, how many captures the question names,
 * and what storing the answer changes.
 */
#include <gtest/gtest.h>

#include "Core/History/HistoryLimitRequest.h"
#include "Core/Settings/CapturePreferences.h"

namespace pictrove {
namespace {

TEST(HistoryLimitRequest, AsksOnlyWhenCapturesWouldBeDeleted) {
  struct Case {
    const char* name;
    std::int64_t requested;
    bool leavingUnlimited;
    bool storedUnlimited;
    std::int64_t storedLimit;
    std::size_t entries;
    // Holds the limit to use and whether to ask. A request of 0 becomes 1, and with 2 entries one
    // would go, so it asks; -5 with a single entry also becomes 1 but deletes nothing.
    HistoryLimitRequest expected;
  } cases[] = {
      {"lower than the history holds", 20, false, false, 50, 120, {20, true}},
      {"lower, but the history is smaller", 40, false, false, 50, 30, {40, false}},
      {"higher never deletes", 80, false, false, 50, 120, {80, false}},
      {"zero becomes one and asks", 0, false, false, 50, 2, {1, true}},
      {"below one with a single capture", -5, false, false, 50, 1, {1, false}},
      {"leaving Unlimited with more captures", 50, true, true, 50, 120, {50, true}},
      {"leaving Unlimited with fewer captures", 50, true, true, 50, 10, {50, false}},
      {"typing while Unlimited is stored", 60, false, true, 50, 120, {60, true}},
      {"the stored limit again", 50, false, false, 50, 120, {50, false}},
  };
  for (const Case& c : cases) {
    CapturePreferences p;
    p.historyUnlimited = c.storedUnlimited;
    p.historyLimit = c.storedLimit;
    EXPECT_EQ(HistoryLimitRequest::make(c.requested, c.leavingUnlimited, p, c.entries), c.expected) << c.name;
  }
}

TEST(HistoryLimitRequest, TheQuestionCountsTheOldestThatGoAndStoringLeavesUnlimited) {
  EXPECT_EQ(HistoryLimitRequest::removedBy(20, 120), 100);
  // A limit above the number of entries gives 0, not a negative count.
  EXPECT_EQ(HistoryLimitRequest::removedBy(200, 120), 0);
  CapturePreferences p;
  p.historyUnlimited = true;
  HistoryLimitRequest::store(20, p);
  EXPECT_EQ(p.historyLimit, 20);
  EXPECT_FALSE(p.historyUnlimited);
}

}  // namespace
}  // namespace pictrove
