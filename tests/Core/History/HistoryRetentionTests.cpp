/*
 * Covers what the history keeps, which files may go with removed entries, how much disk space the
 * history takes, and how the filter sorts kinds. The file rules rest on one question, whether a
 * path lies inside the history folder, so that test comes before the ones on deleting and
 * counting. Sizes come from a callback and the entries are made up, which lets the cases use paths
 * that need not exist.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "Core/Settings/CapturePreferences.h"
#include "Core/History/HistoryFilter.h"
#include "Core/History/HistoryRetention.h"

namespace pictrove {
namespace {

const std::filesystem::path historyFolder = "/home/ada/.local/share/Pictrove/History";

// Each entry gets a random id, so two entries with the same copy are still different entries and
// sharing shows in the paths alone.
HistoryEntry retainedEntry(std::string path, std::optional<std::string> copyPath = std::nullopt) {
  return HistoryEntry{Uuid::random(), std::move(path), CaptureKind::screenshot, Date{}, 1, 1, std::nullopt,
                      std::move(copyPath), std::nullopt};
}

std::string inHistory(const char* name) { return (historyFolder / name).string(); }

TEST(HistoryRetention, LimitIsAtLeastOneUnlessAbsentAndTheSummaryNamesIt) {
  struct Case {
    std::optional<std::int64_t> given;
    // No limit means that everything is kept, so absent must stay different from 0, which is
    // raised to 1.
    std::optional<std::int64_t> limit;
    const char* summary;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "History keeps every capture."},
      {0, 1, "History keeps the last capture."},
      {-3, 1, "History keeps the last capture."},
      {1, 1, "History keeps the last capture."},
      {2, 2, "History keeps the last 2 captures."},
      {HistoryRetention::defaultLimit, 50, "History keeps the last 50 captures."},
  };
  for (const auto& c : cases) {
    HistoryRetention retention(c.given);
    EXPECT_EQ(retention.limit, c.limit);
    EXPECT_EQ(retention.summary(), c.summary);
  }
  CapturePreferences preferences;
  EXPECT_EQ(HistoryRetention(preferences).limit, 50);
  preferences.historyLimit = 0;
  EXPECT_EQ(HistoryRetention(preferences).limit, 1);
  // Unlimited wins over the stored number, which is still 0 at this point.
  preferences.historyUnlimited = true;
  EXPECT_EQ(HistoryRetention(preferences).limit, std::nullopt);

  HistoryRetention assigned(5);
  assigned.limit = 0;  // assigning does not raise
  EXPECT_EQ(assigned.limit, 0);
}

// HOME is set because two cases write a path or a folder with "~" and expect it to become
// /home/ada.
TEST(HistoryRetention, InsideMeansBelowTheStandardizedFolder) {
  ::setenv("HOME", "/home/ada", 1);
  struct Case {
    const char* path;
    const char* folder;
    bool inside;
  };
  // Both sides are brought to a standard form first, so "..", ".", doubled slashes and a trailing
  // slash don't change the answer. The folder is not inside itself, and "/h/HistoryOld" only
  // begins with the same letters. A relative path, an empty path and an empty folder all give
  // false, which keeps such values from ever counting as deletable.
  const Case cases[] = {
      {"/h/History/a.png", "/h/History", true},
      {"/h/History/a.png", "/h/History/", true},
      {"/h/History/sub/a.png", "/h/History", true},
      {"/h/History/../History/a.png", "/h/History", true},
      {"/h//History/./a.png", "/h/History", true},
      {"~/History/a.png", "/home/ada/History", true},
      {"/home/ada/History/a.png", "~/History", true},
      {"/h/History", "/h/History", false},
      {"/h/History/", "/h/History", false},
      {"/h/History/sub/..", "/h/History", false},
      {"/h/History 2/a.png", "/h/History", false},
      {"/h/HistoryOld/a.png", "/h/History", false},
      {"/h/History/../Desktop/a.png", "/h/History", false},
      {"/h/History/../../../../etc/passwd", "/h/History", false},
      {"History/a.png", "/h/History", false},
      {"", "/h/History", false},
      {"/h/History/a.png", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HistoryRetention::isInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

// The result is compared as a list, so its order counts: an entry's copy comes before its file.
TEST(HistoryRetention, DeletableFilesAreCopiesAndFilesInsideTheFolderThatNothingKeptUses) {
  const std::string desktop = "/home/ada/Desktop/Shot.png";
  const std::string sibling = "/home/ada/.local/share/Pictrove/History Old/Shot.png";
  struct Case {
    const char* what;
    std::vector<HistoryEntry> removed;
    std::vector<HistoryEntry> keeping;
    std::vector<std::string> deletable;
  };
  // A saved file on the desktop stays though its entry goes; just the copy is named. One kept
  // entry that uses a path, as its file or as its copy, is enough to hold it back. In the last
  // case "../Secrets.txt" starts with the folder's path but leads out of it, and the folder itself
  // is not named either.
  const Case cases[] = {
      {"saved file stays, its copy goes", {retainedEntry(desktop, inHistory("a.png"))}, {}, {inHistory("a.png")}},
      {"file in the history folder is its own copy",
       {retainedEntry(inHistory("a.png"), inHistory("a.png"))},
       {},
       {inHistory("a.png")}},
      {"copy first, then file", {retainedEntry(inHistory("b.png"), inHistory("a.png"))}, {}, {inHistory("a.png"), inHistory("b.png")}},
      {"a kept entry's file is not named",
       {retainedEntry(desktop, inHistory("a.png"))},
       {retainedEntry(inHistory("a.png"))},
       {}},
      {"a kept entry's copy is not named",
       {retainedEntry(desktop, inHistory("a.png"))},
       {retainedEntry("/elsewhere.png", inHistory("a.png"))},
       {}},
      {"a shared copy is named once",
       {retainedEntry(desktop, inHistory("a.png")), retainedEntry("/home/ada/Pictures/x.png", inHistory("a.png"))},
       {},
       {inHistory("a.png")}},
      {"nothing outside the folder, nor a sibling folder that starts the same",
       {retainedEntry(desktop, sibling), retainedEntry(historyFolder.string()), retainedEntry(inHistory("../Secrets.txt"))},
       {},
       {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HistoryRetention::deletableFiles(c.removed, c.keeping, historyFolder), c.deletable) << c.what;
}

TEST(HistoryRetention, DiskUsageCountsEachFileInsideTheFolderOnce) {
  // The desktop file has a size of 7 so that counting it by mistake would show in the total.
  std::map<std::string, std::int64_t> sizes{
      {inHistory("a.png"), 100}, {inHistory("b.mov"), 5000}, {"/home/ada/Desktop/a.png", 7}};
  std::vector<HistoryEntry> entries{
      retainedEntry("/home/ada/Desktop/a.png", inHistory("a.png")),
      retainedEntry("/home/ada/Pictures/a.png", inHistory("a.png")),  // shares the copy
      retainedEntry(inHistory("b.mov"), inHistory("b.mov")),
      retainedEntry(inHistory("gone.png")),  // size unknown
  };
  std::vector<std::string> asked;
  auto total = HistoryRetention::diskUsage(entries, historyFolder, [&](const std::string& p) {
    asked.push_back(p);
    auto it = sizes.find(p);
    return it == sizes.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
  });
  // 100 for the shared copy, once, and 5000 for the recording. The file of unknown size adds
  // nothing.
  EXPECT_EQ(total, 5100);
  // Asking once for each path, in the order of the entries, shows that duplicates are dropped
  // before the size is looked up.
  EXPECT_EQ(asked, (std::vector<std::string>{inHistory("a.png"), inHistory("b.mov"), inHistory("gone.png")}));
  // The callback would answer 1 for anything, so 0 means that it had nothing to be asked about.
  EXPECT_EQ(HistoryRetention::diskUsage({}, historyFolder, [](const std::string&) { return 1; }), 0);
}

TEST(HistoryFilter, RawValuesTitlesAndKinds) {
  struct Case {
    HistoryFilter filter;
    const char* raw;
    const char* title;
    bool screenshot, recording;
  };
  const Case cases[] = {{HistoryFilter::all, "all", "All", true, true},
                        {HistoryFilter::screenshots, "screenshots", "Screenshots", true, false},
                        {HistoryFilter::recordings, "recordings", "Recordings", false, true}};
  // Stops the test before the loop reads past the shorter list, and fails when a filter is added
  // without a case here.
  ASSERT_EQ(allCases<HistoryFilter>().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(allCases<HistoryFilter>()[i], c.filter);
    EXPECT_EQ(toString(c.filter), c.raw);
    EXPECT_EQ(title(c.filter), c.title);
    EXPECT_EQ(includes(c.filter, CaptureKind::screenshot), c.screenshot);
    EXPECT_EQ(includes(c.filter, CaptureKind::recording), c.recording);
  }
  HistoryFilter parsed{};
  // Raw values are matched by exact case: "screenshots" is one, the title "Screenshots" is not.
  EXPECT_FALSE(fromString("Screenshots", parsed));
}

}  // namespace
}  // namespace pictrove
