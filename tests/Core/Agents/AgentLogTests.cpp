/*
 * Exercises the in-memory agent log and the JSON file behind it. Entries from one helper go into
 * an AgentLog, newest in front and cut to 200, and an AgentLogStore saves that log in a temporary
 * folder and loads it again. The store's save gives a value that tests false on success, hence the
 * ASSERT_FALSE around it. The cap belongs to the log and not to the file, so a loaded log can hold
 * more than 200 entries until the next add.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "Core/Base/AtomicFile.h"
#include "Core/Agents/AgentLogStore.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

// The id is random, so two calls with the same n give unequal entries; keep the returned value to
// compare against. Dates are whole seconds, n after 09:15:00 UTC, so they survive being saved.
AgentLogEntry entry(int n, std::optional<std::string> file = std::nullopt) {
  return {Uuid::random(), Date{1769850900.0 + n}, "claude", "shot", "Display " + std::to_string(n), file, true,
          AgentLogOutcome::done};
}

TEST(AgentLog, NewestFirstCappedAt200) {
  std::vector<AgentLogEntry> many;
  for (int i = 0; i < 250; ++i) many.push_back(entry(i));
  AgentLog capped(many);
  ASSERT_EQ(capped.entries.size(), 200u);
  // The constructor keeps the order it is given and cuts the end: many[0], though the oldest by
  // date, stays in front.
  EXPECT_EQ(capped.entries.front(), many.front());

  AgentLog log(std::vector<AgentLogEntry>(many.begin(), many.begin() + 200));
  auto newest = entry(999);
  log.add(newest);
  ASSERT_EQ(log.entries.size(), 200u);
  EXPECT_EQ(log.entries.front(), newest);
  // One more than 200 pushes out the last, many[199], so many[198] ends the list.
  EXPECT_EQ(log.entries.back(), many[198]);
  log.clear();
  EXPECT_TRUE(log.entries.empty());
}

TEST(AgentLogStore, SavesIntoNewFolderAndReadsBack) {
  TemporaryFolder folder;
  AgentLogStore store(folder.path() / "Pictrove" / "Agent Log.json");
  EXPECT_TRUE(store.load().entries.empty());

  AgentLog log;
  auto withFile = entry(1, "/home/me/a.png");
  withFile.date = Date{1769850900.75};  // fractions are not kept
  log.add(withFile);
  log.add(entry(2));
  ASSERT_FALSE(store.save(log));

  auto text = *AtomicFile::read(store.url());
  EXPECT_EQ(text.find("\"file\""), text.rfind("\"file\""));  // only the entry that has one
  EXPECT_NE(text.find("\"date\":\"2026-01-31T09:15:02Z\""), std::string::npos);

  auto loaded = store.load();
  ASSERT_EQ(loaded.entries.size(), 2u);
  EXPECT_EQ(loaded.entries[0], log.entries[0]);
  // Added first, so it now sits second. It is compared field by field because its date comes back
  // without the .75.
  EXPECT_EQ(loaded.entries[1].file, "/home/me/a.png");
  EXPECT_EQ(loaded.entries[1].date, Date{1769850900});
}

TEST(AgentLogStore, LoadsEveryEntryAndSkipsBadOnes) {
  TemporaryFolder folder;
  AgentLogStore store(folder.path() / "Agent Log.json");
  AgentLog big;
  // Pushed straight into the vector, since add would cut the list to 200.
  for (int i = 0; i < 300; ++i) big.entries.push_back(entry(i));
  Json document = {{"entries", json::write(big.entries)}};
  document["entries"][1]["outcome"] = "cancelled";
  document["entries"][2].erase("client");
  document["entries"][3]["id"] = "not-an-id";
  document["entries"][4]["date"] = 12;
  ASSERT_FALSE(AtomicFile::write(store.url(), json::dump(document)));

  auto loaded = store.load();
  ASSERT_EQ(loaded.entries.size(), 296u);  // no cap on reading
  EXPECT_EQ(loaded.entries[0], big.entries[0]);
  // Entries 1 to 4 are each broken in another way and dropped singly, 300 - 4 = 296, so entry 5
  // moves up to index 1.
  EXPECT_EQ(loaded.entries[1], big.entries[5]);
  loaded.add(entry(1000));
  EXPECT_EQ(loaded.entries.size(), 200u);
}

// Saved again and again as the log changes, the file holds what the whole
// log encodes to now: also after an entry was replaced by another of the same
// id, one was listed twice, or the log was emptied.
TEST(AgentLogStore, EverySaveWritesTheLogAsItIsNow) {
  TemporaryFolder folder;
  AgentLogStore store(folder.path() / "Agent Log.json");
  AgentLog log;
  for (int i = 0; i < 5; ++i) log.add(entry(i));
  auto changed = [](AgentLogEntry e) {
    e.target = "Window \"Notes\" of TextEdit";
    e.outcome = AgentLogOutcome::denied;
    return e;
  };
  const std::vector<std::pair<const char*, std::function<void(AgentLog&)>>> steps = {
      {"first save", [](AgentLog&) {}},
      {"a new entry", [](AgentLog& l) { l.add(entry(10, "/home/me/b.png")); }},
      {"an entry replaced under its id", [&](AgentLog& l) { l.entries[2] = changed(l.entries[2]); }},
      {"an entry listed twice", [](AgentLog& l) { l.entries.push_back(l.entries.front()); }},
      {"the twice-listed entry replaced once", [&](AgentLog& l) { l.entries.back() = changed(l.entries.back()); }},
      {"the oldest dropped", [](AgentLog& l) { l.entries.pop_back(); }},
      {"emptied", [](AgentLog& l) { l.clear(); }},
      {"a new entry after", [](AgentLog& l) { l.add(entry(20)); }},
  };
  // The steps share one log and one store and build on each other, so their order matters: "the
  // oldest dropped" pops the copy that the two steps before it pushed and changed.
  for (const auto& [name, step] : steps) {
    step(log);
    ASSERT_FALSE(store.save(log)) << name;
    Json document = Json::object();
    json::put(document, "entries", log.entries);
    EXPECT_EQ(AtomicFile::read(store.url()), json::dump(document)) << name;
    EXPECT_EQ(store.load(), log) << name;
  }
}

TEST(AgentLogStore, UnreadableFileReadsEmptyAndIsKeptAside) {
  TemporaryFolder folder;
  AgentLogStore store(folder.path() / "Agent Log.json");
  for (const char* text : {"not json", R"({"entries":{}})", "[]"}) {
    ASSERT_FALSE(AtomicFile::write(store.url(), text));
    EXPECT_TRUE(store.load().entries.empty()) << text;
    // From the second round on, a kept copy is already there, and the newer text replaces it.
    EXPECT_EQ(AtomicFile::read(folder.path() / "Agent Log.json.unreadable"), text);
  }
}

}  // namespace
}  // namespace pictrove
