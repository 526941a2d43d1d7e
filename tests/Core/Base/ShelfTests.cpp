/*
 * Checks two holders of items: Shelf, which hands back the newest item that fits, and IdleShelf,
 * which also passes what it still holds to a callback after a quiet period or when it is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Core/Base/IdleShelf.h"
#include "Core/Base/Shelf.h"

namespace pictrove {
namespace {

TEST(Shelf, TakesTheNewestThingThatFitsAndLeavesTheRest) {
  struct Case {
    const char* name;
    std::vector<std::string> given;
    char wanted;  // the first letter asked for; 0: anything
    std::optional<std::string> taken;
    std::size_t left;
    std::size_t fitting;  // counted before the take
  } cases[] = {
      {"empty", {}, 0, std::nullopt, 0, 0},
      {"anything: the newest", {"a1", "b1", "a2"}, 0, "a2", 2, 3},
      {"the newest that fits", {"a1", "a2", "b1"}, 'a', "a2", 2, 2},
      {"nothing fits", {"a1", "a2"}, 'c', std::nullopt, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shelf<std::string> shelf;
    for (const std::string& s : c.given) shelf.give(s);
    auto fits = [&](const std::string& s) { return c.wanted == 0 || s[0] == c.wanted; };
    EXPECT_EQ(shelf.count(fits), c.fitting);
    // Given a1, a2 and b1 with 'a' wanted, the newest item, b1, is passed over, a2 comes out and
    // two stay.
    std::optional<std::string> taken = c.wanted ? shelf.take(fits) : shelf.take();
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(shelf.size(), c.left);
  }
}

TEST(IdleShelf, LetsGoOfWhatItHoldsAfterTheQuietPeriodOrAtItsEnd) {
  // Atomic because the callback runs on another thread while this one sleeps and polls.
  std::atomic<int> released = 0;
  auto count = [&](std::vector<int>& items) { released += static_cast<int>(items.size()); };
  {
    IdleShelf<int> shelf(std::chrono::milliseconds(10), count);
    shelf.give(1);
    shelf.give(2);
    // Waits up to 1000 times 10 ms, about ten seconds, but stops as soon as both items are
    // released.
    for (int i = 0; i < 1000 && released < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(released, 2);
    EXPECT_EQ(shelf.size(), 0u);
  }
  released = 0;
  {
    // An hour won't pass during the test, so only the destructor can release the 4.
    IdleShelf<int> shelf(std::chrono::hours(1), count);
    shelf.give(3);
    ASSERT_EQ(shelf.take(), std::optional<int>(3));
    shelf.give(4);
  }
  EXPECT_EQ(released, 1) << "what was taken is the caller's; the rest goes at the shelf's end";
}

}  // namespace
}  // namespace pictrove
