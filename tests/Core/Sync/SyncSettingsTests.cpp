/*
 * Checks how the sync preferences are loaded, saved and turned into decisions, and how the sync
 * state is chosen and put into words. Preferences go through an in-memory store, so nothing
 * outside the test is touched. The status tests come in two halves: one resolves raw facts into a
 * state, the other turns a state into text for a given present moment.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "Core/Sync/SyncPreferences.h"
#include "Core/Sync/SyncStatus.h"

namespace pictrove {
namespace {

TEST(SyncPreferences, LoadsMemberByMemberWithDefaultsAndTheMinimumCap) {
  const SyncPreferences defaults;
  // Compares the whole text, so a change in the members' names, order or defaults shows up here.
  EXPECT_EQ(defaults.toJson().dump(),
            R"({"enabled":false,"settings":true,"historyList":true,"historyFiles":false,"historyFilesCapMB":500})");
  struct Case {
    const char* what;
    std::optional<Json> stored;
    SyncPreferences expected;
  };
  // Each member is read on its own: one of the wrong type keeps its default while its neighbours
  // are still taken, as the row with nulls shows. A cap under 10 is raised to 10, so 5 becomes 10.
  const Case cases[] = {
      {"nothing stored", std::nullopt, defaults},
      {"not an object", Json::array({true}), defaults},
      {"a string is not the record", Json("{\"enabled\":true}"), defaults},
      {"only enabled", Json::parse(R"({"enabled":true})"), {true, true, true, false, 500}},
      {"cap 5 is raised", Json::parse(R"({"historyFilesCapMB":5})"), {false, true, true, false, 10}},
      {"cap 10 stays", Json::parse(R"({"historyFilesCapMB":10})"), {false, true, true, false, 10}},
      {"cap 750 stays", Json::parse(R"({"historyFilesCapMB":750})"), {false, true, true, false, 750}},
      {"cap as text", Json::parse(R"({"historyFilesCapMB":"750"})"), defaults},
      {"a number is no Boolean", Json::parse(R"({"historyFiles":1,"settings":0})"), defaults},
      {"nulls and strangers", Json::parse(R"({"enabled":null,"later":[1],"historyList":false})"),
       {false, true, false, false, 500}},
  };
  for (const auto& c : cases) {
    // A fresh store for each row, so that a record from one case cannot serve the next.
    MemoryDefaultsStore store;
    if (c.stored) store.setValue(SyncPreferences::defaultsKey, *c.stored);
    EXPECT_EQ(SyncPreferences::load(store), c.expected) << c.what;
  }

  MemoryDefaultsStore store;
  // Four of the five members differ from their defaults, so a member lost on the way would not go
  // unnoticed.
  SyncPreferences chosen{true, false, true, true, 2000};
  chosen.save(store);
  EXPECT_EQ(SyncPreferences::load(store), chosen);
  // Spells the key out, so renaming it, which would leave saved preferences behind, fails here.
  // The record must be an object, since load treats a string as nothing stored.
  EXPECT_TRUE(store.record("sync.v1")->is_object());
}

TEST(SyncPreferences, DerivedValues) {
  struct Case {
    SyncPreferences preferences;
    std::int64_t capBytes;
    bool settings, list, files;
  };
  // Settings and list need enabled as well as their own switch, so the defaults give false for
  // both. Files also need the list: the third row has files on but the list off, and yields false.
  // The cap counts a megabyte as 1,000,000 bytes, and a product too large for 64 bits stops at
  // INT64_MAX.
  const Case cases[] = {
      {{}, 500'000'000, false, false, false},
      {{true, true, true, true, 2000}, 2'000'000'000, true, true, true},
      {{true, false, false, true, 100}, 100'000'000, false, false, false},
      {{true, true, true, false, 250}, 250'000'000, true, true, false},
      {{true, true, true, true, INT64_MAX / 10}, INT64_MAX, true, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.preferences.capBytes(), c.capBytes);
    EXPECT_EQ(c.preferences.syncsSettings(), c.settings);
    EXPECT_EQ(c.preferences.syncsHistoryList(), c.list);
    EXPECT_EQ(c.preferences.syncsHistoryFiles(), c.files);
  }
  EXPECT_EQ(SyncPreferences::capChoicesMB, (std::array<std::int64_t, 5>{100, 250, 500, 1000, 2000}));
}

TEST(SyncStatus, ResolveTakesTheFirstRuleThatApplies) {
  using C = SyncStatus::Case;
  const Date last{1000};
  struct Case {
    bool enabled, container;
    std::optional<bool> account;
    bool syncing;
    std::optional<std::string> problem;
    SyncStatus expected;
  };
  // The rows follow the precedence: off, no container, account not yet known, account refused,
  // syncing, problem, synced. Earlier rows also set later conditions, so in the third neither the
  // running sync nor the problem hides that the account is still being checked.
  const Case cases[] = {
      {false, true, true, true, "Broken", SyncStatus::of(C::off)},
      {true, false, std::nullopt, false, std::nullopt, SyncStatus::of(C::notInThisBuild)},
      {true, true, std::nullopt, true, "Broken", SyncStatus::of(C::checking)},
      {true, true, false, true, std::nullopt, SyncStatus::of(C::noAccount)},
      {true, true, true, true, "Broken", SyncStatus::of(C::syncing)},
      {true, true, true, false, "Broken", SyncStatus::failed("Broken")},
      {true, true, true, false, std::nullopt, SyncStatus::synced(last)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SyncStatus::resolve(c.enabled, c.container, c.account, c.syncing, last, c.problem), c.expected);
  // Without a previous sync the state is still synced, only with no date.
  EXPECT_EQ(SyncStatus::resolve(true, true, true, false, std::nullopt, std::nullopt), SyncStatus::synced(std::nullopt));
}

TEST(SyncStatus, Wording) {
  // Relative times are worded for ICU's default locale, so it is fixed to English. The setting
  // holds for the whole process and outlives this test.
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale::getEnglish(), status);
  using C = SyncStatus::Case;
  const Date now{1'800'000'000};
  struct Case {
    SyncStatus status;
    const char* text;
  };
  // Times are given as distances from now: 130 seconds reads as 2 minutes, a day and a minute as
  // yesterday, 8 days as last week. A failure shows its own message unchanged.
  const Case cases[] = {
      {SyncStatus::failed("The network went away."), "The network went away."},
      {SyncStatus::of(C::off), "Off"},
      {SyncStatus::of(C::notInThisBuild), "Enter the sync server's address, user name and password to sync."},
      {SyncStatus::of(C::checking), "Checking the sync server\u2026"},
      {SyncStatus::of(C::noAccount), "The sync server didn't accept the user name or password. Check them in Settings, General."},
      {SyncStatus::of(C::syncing), "Syncing\u2026"},
      {SyncStatus::synced(std::nullopt), "Waiting for the first sync"},
      {SyncStatus::synced(now), "Synced now"},
      {SyncStatus::synced(now.adding(-130)), "Synced 2 minutes ago"},
      {SyncStatus::synced(now.adding(-3 * 3600)), "Synced 3 hours ago"},
      {SyncStatus::synced(now.adding(-86400 - 60)), "Synced yesterday"},
      {SyncStatus::synced(now.adding(-8 * 86400)), "Synced last week"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.status.text(now), c.text);
}

}  // namespace
}  // namespace pictrove
