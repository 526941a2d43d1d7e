/*
 * Checks the list of recently used palette rows, which is newest first, held to eight keys and
 * kept under one key of a defaults store. Using a row changes only the list in memory, so a save
 * has to follow before a later load can see it.
 */
#include <gtest/gtest.h>

#include "Core/Actions/ActionRecents.h"

namespace pictrove {
namespace {

using Keys = std::vector<std::string>;

TEST(ActionRecents, UsedMovesToTheFrontAndKeepsEight) {
  struct Case { Keys start; const char* used; Keys expected; };
  // used removes the key wherever it occurs and puts one copy in front. Duplicates of other keys
  // stay: b, a, b with a used gives a, b, b.
  const Case cases[] = {
      {{}, "a", {"a"}},
      {{"a", "b"}, "a", {"a", "b"}},
      {{"a", "b", "c", "d"}, "c", {"c", "a", "b", "d"}},
      {{"a", "b", "c", "d", "e", "f", "g", "h"}, "i", {"i", "a", "b", "c", "d", "e", "f", "g"}},
      {{"a", "b", "a", "c", "a"}, "a", {"a", "b", "c"}},
      {{"b", "a", "b"}, "a", {"a", "b", "b"}},
  };
  for (const auto& c : cases) {
    ActionRecents recents(c.start);
    recents.used(c.used);
    EXPECT_EQ(recents.keys, c.expected) << c.used;
  }
  ActionRecents recents;
  for (int i = 0; i < 20; ++i) recents.used("row" + std::to_string(i));
  EXPECT_EQ(recents.keys.size(), ActionRecents::limit);
  EXPECT_EQ(recents.keys.front(), "row19");
  EXPECT_EQ(recents.keys.back(), "row12");
  EXPECT_EQ(ActionRecents(Keys(12, "x")).keys, Keys(8, "x"));
}

TEST(ActionRecents, LoadsTolerantlyAndSavesInOrder) {
  struct Case { const char* stored; Keys expected; };
  const Case cases[] = {
      {R"(["b", "a", "b"])", {"b", "a", "b"}},
      {R"(["1","2","3","4","5","6","7","8","9","10","11","12"])", {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {R"([])", {}},
      {R"(["a", 3])", {}},
      {R"(["a", null])", {}},
      {R"("a")", {}},
      {R"({"keys": ["a"]})", {}},
      {R"(7)", {}},
  };
  // One element that is not a string discards the whole list, whereas too many elements only cut
  // it to the first eight.
  for (const auto& c : cases) {
    MemoryDefaultsStore store;
    store.setValue("palette.recent.v1", Json::parse(c.stored));
    EXPECT_EQ(ActionRecents::load(store).keys, c.expected) << c.stored;
  }
  MemoryDefaultsStore empty;
  EXPECT_EQ(ActionRecents::load(empty), ActionRecents());

  ActionRecents recents(Keys{"copy", "sendToDestination:00000000-0000-4000-8000-00000000000A", "copy"});
  recents.save(empty);
  EXPECT_EQ(empty.value("palette.recent.v1"),
            Json::parse(R"(["copy", "sendToDestination:00000000-0000-4000-8000-00000000000A", "copy"])"));
  EXPECT_EQ(ActionRecents::load(empty), recents);
  // Saving an empty list writes an empty array over the old value, so cleared recents do not come
  // back.
  ActionRecents().save(empty);
  EXPECT_EQ(empty.value("palette.recent.v1"), Json::array());
}

}  // namespace
}  // namespace pictrove
