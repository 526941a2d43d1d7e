#include <gtest/gtest.h>

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/StoredSearchIndex.h"
#include "Core/History/HistoryBrowser.h"
#include "Core/History/PreparedHistorySearch.h"

namespace pictrove {
namespace {

HistoryEntry browsedEntry(std::string path, CaptureKind kind, double date, std::optional<std::string> name = std::nullopt) {
  return HistoryEntry{Uuid::random(), std::move(path), kind, Date{date}, 1, 1, std::nullopt, std::nullopt,
                      std::move(name)};
}

std::vector<std::string> paths(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> out;
  for (const HistoryEntry& e : entries) out.push_back(e.path);
  return out;
}

using K = CaptureKind;

// Given out of date order on purpose: the browser sorts, stably.
const std::vector<HistoryEntry> browsedHistory = {
    browsedEntry("/d/Invoice draft.png", K::screenshot, 100),
    browsedEntry("/d/Demo walkthrough.mp4", K::recording, 300),
    browsedEntry("/d/Login page.png", K::screenshot, 200),
    browsedEntry("/d/Login error.png", K::screenshot, 200),
    browsedEntry("/d/Screen 1.png", K::screenshot, 50, "Quarterly budget"),
    browsedEntry("/d/Budget review.mp4", K::recording, 40),
};

TEST(HistoryBrowser, FiltersAndSortsNewestFirstWhenTheQueryHasNoWords) {
  struct Case {
    HistoryFilter filter;
    const char* query;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {HistoryFilter::all, "",
       {"/d/Demo walkthrough.mp4", "/d/Login page.png", "/d/Login error.png", "/d/Invoice draft.png", "/d/Screen 1.png",
        "/d/Budget review.mp4"}},
      // Equal dates keep the history's order.
      {HistoryFilter::screenshots, "",
       {"/d/Login page.png", "/d/Login error.png", "/d/Invoice draft.png", "/d/Screen 1.png"}},
      {HistoryFilter::recordings, "  ", {"/d/Demo walkthrough.mp4", "/d/Budget review.mp4"}},
      // Only punctuation normalises to nothing: the whole filtered list.
      {HistoryFilter::recordings, " ?!… ", {"/d/Demo walkthrough.mp4", "/d/Budget review.mp4"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(paths(HistoryBrowser::results(browsedHistory, c.filter, c.query, nullptr)), c.expected) << c.query;
}

// The entries held in memory, as the application holds those it changed.
StoredSearchIndex textIndex(const std::vector<SearchIndexEntry>& list) {
  std::map<std::string, SearchIndexEntry> entries;
  for (const SearchIndexEntry& entry : list) entries.insert_or_assign(entry.path, entry);
  return StoredSearchIndex(entries);
}

TEST(HistoryBrowser, QueryMatchesNamesAndOnlyIndexedTextWithinTheFilter) {
  StoredSearchIndex index = textIndex({
      SearchIndexEntry::make("/d/Invoice draft.png", "Total due 420 EUR, payment overdue"),
      SearchIndexEntry::make("/d/Login page.png", "Sign in with your budget account", std::string("Sign-in form")),
      // Text of a file no longer in the history never finds anything.
      SearchIndexEntry::make("/d/Gone.png", "overdue"),
  });
  struct Case {
    HistoryFilter filter;
    const char* query;
    const StoredSearchIndex* index;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {HistoryFilter::all, "overdue", &index, {"/d/Invoice draft.png"}},
      // Without the index only names are searched.
      {HistoryFilter::all, "overdue", nullptr, {}},
      // The given name counts though the index holds nothing for the entry.
      {HistoryFilter::all, "quarterly", nullptr, {"/d/Screen 1.png"}},
      // The index's smart name stands in for a missing given name.
      {HistoryFilter::all, "form", &index, {"/d/Login page.png"}},
      // Every word must match.
      {HistoryFilter::all, "login error", nullptr, {"/d/Login error.png"}},
      // A matching recording stays out when the filter hides recordings.
      {HistoryFilter::screenshots, "budget", &index, {"/d/Screen 1.png", "/d/Login page.png"}},
      {HistoryFilter::recordings, "budget", &index, {"/d/Budget review.mp4"}},
      {HistoryFilter::all, "nothing-like-this", &index, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = paths(HistoryBrowser::results(browsedHistory, c.filter, c.query, c.index));
    if (c.expected.size() > 1) {
      // Names score above text: compare as sets where the order is the index's business.
      std::sort(got.begin(), got.end());
      std::vector<std::string> expected = c.expected;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(got, expected) << c.query;
    } else {
      EXPECT_EQ(got, c.expected) << c.query;
    }
  }
}

TEST(HistoryBrowser, AGivenNameWinsOverTheIndexedSmartName) {
  StoredSearchIndex index = textIndex({
      SearchIndexEntry::make("/d/Screen 1.png", "", std::string("Holiday photos"))});
  EXPECT_TRUE(HistoryBrowser::results(browsedHistory, HistoryFilter::all, "holiday", &index).empty());
  std::vector<std::string> budget = paths(HistoryBrowser::results(browsedHistory, HistoryFilter::all, "budget", &index));
  EXPECT_NE(std::find(budget.begin(), budget.end(), "/d/Screen 1.png"), budget.end());
}

// What the list should be: one fresh index over the entries the filter
// keeps, each with its given name, else the index's smart name, and the
// index's text, searched over them newest first.
std::vector<std::string> oneSearchOverAll(const std::vector<HistoryEntry>& entries, HistoryFilter filter,
                                          const std::string& query, const StoredSearchIndex& index) {
  std::vector<HistoryEntry> shown = HistoryBrowser::results(entries, filter, "", nullptr);
  std::vector<SearchIndexEntry> list;
  for (const HistoryEntry& e : shown) {
    auto known = index.entry(e.path);
    list.push_back(SearchIndexEntry::make(e.path, known ? std::string_view(known->text) : std::string_view(),
                                          e.name ? e.name : (known ? known->smartName : std::nullopt)));
  }
  std::vector<std::string> out;
  for (const SearchHit& hit : CaptureSearchIndex(list).search(query, shown, 0)) out.push_back(hit.entry.path);
  return out;
}

TEST(HistoryBrowser, ListsAsOneSearchOverEveryEntryWould) {
  std::vector<HistoryEntry> entries = browsedHistory;
  entries.push_back(browsedEntry("/d/Budget plan.png", K::screenshot, 200, "Budget plan"));
  entries.push_back(browsedEntry("/d/Screen 2.png", K::screenshot, 45, "Login budget"));
  entries.push_back(browsedEntry("/d/Budget notes.png", K::screenshot, 300));
  StoredSearchIndex index = textIndex({
      SearchIndexEntry::make("/d/Invoice draft.png", "Budget total due 420 EUR, login to pay", std::string("Invoice")),
      SearchIndexEntry::make("/d/Login page.png", "Sign in with your budget account", std::string("Sign-in form")),
      SearchIndexEntry::make("/d/Screen 1.png", "login budget review", std::string("Holiday photos")),
      SearchIndexEntry::make("/d/Budget plan.png", "the plan for the login page", std::string("Budget plan")),
      SearchIndexEntry::make("/d/Budget review.mp4", "budget review budget", std::nullopt),
  });
  for (HistoryFilter filter : {HistoryFilter::all, HistoryFilter::screenshots})
    for (const char* query : {"budget", "login", "login budget", "holiday", "form", "plan", "review", "zz", "pa"})
      EXPECT_EQ(paths(HistoryBrowser::results(entries, filter, query, &index)),
                oneSearchOverAll(entries, filter, query, index))
          << query;
}

TEST(HistoryBrowser, APreparedSearchListsTheSameAndIsNotUsedOnceStale) {
  auto entries = std::make_shared<std::vector<HistoryEntry>>(browsedHistory);
  entries->push_back(browsedEntry("/d/Budget plan.png", K::screenshot, 200, "Budget plan"));
  entries->push_back(browsedEntry("/d/Screen 2.png", K::screenshot, 45, "Login budget"));
  StoredSearchIndex index = textIndex({
      SearchIndexEntry::make("/d/Invoice draft.png", "Budget total due 420 EUR, login to pay", std::string("Invoice")),
      SearchIndexEntry::make("/d/Screen 1.png", "login budget review", std::string("Holiday photos")),
      SearchIndexEntry::make("/d/Budget plan.png", "the plan for the login page", std::string("Budget plan")),
  });
  const PreparedHistorySearch prepared(index, entries);
  for (HistoryFilter filter : {HistoryFilter::all, HistoryFilter::screenshots, HistoryFilter::recordings})
    for (const char* query : {"", "budget", "login budget", "holiday", "quarterly", "walkthrough", "zz", "pa"})
      EXPECT_EQ(paths(HistoryBrowser::results(*entries, filter, query, &index, &prepared)),
                paths(HistoryBrowser::results(*entries, filter, query, &index)))
          << query;

  // Text that came in after it was made is found all the same, also that
  // of an entry searched under its given name.
  index.update(SearchIndexEntry::make("/d/Login error.png", "connection refused by the zebra server"));
  index.update(SearchIndexEntry::make("/d/Screen 1.png", "quarterly tax report"));
  EXPECT_EQ(paths(HistoryBrowser::results(*entries, HistoryFilter::all, "zebra", &index, &prepared)),
            std::vector<std::string>{"/d/Login error.png"});
  EXPECT_EQ(paths(HistoryBrowser::results(*entries, HistoryFilter::all, "tax", &index, &prepared)),
            std::vector<std::string>{"/d/Screen 1.png"});
  // And so is an entry of another history of the same size.
  std::vector<HistoryEntry> other = *entries;
  other.push_back(browsedEntry("/d/Zebra crossing.png", K::screenshot, 10));
  other.erase(other.begin());
  const PreparedHistorySearch forOther(index, std::make_shared<const std::vector<HistoryEntry>>(*entries));
  EXPECT_EQ(paths(HistoryBrowser::results(other, HistoryFilter::all, "crossing", &index, &forOther)),
            std::vector<std::string>{"/d/Zebra crossing.png"});
}

}  // namespace
}  // namespace pictrove
