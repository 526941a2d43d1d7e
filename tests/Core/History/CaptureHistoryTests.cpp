/*
 * Checks how a capture history keeps its list of entries, newest first, through adding, limiting,
 * editing, searching for the last capture and pruning. Entries are built from single letters and
 * read back as strings, so an expected list is as short as "DAB". Most tests run a table of cases,
 * starting from a fresh history for each row, and compare both what stays in entries and what the
 * call returns. The editing test is the exception: its steps share one history, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Core/History/CaptureHistory.h"

namespace pictrove {
namespace {

// Entries named by one letter: id, path and date all follow from the letter,
// later letters are older.
Uuid idOf(char letter) {
  // The letter sits in the last byte and the other fifteen stay zero; letters() reads that same
  // byte back, so the two must change together.
  std::array<std::uint8_t, 16> bytes{};
  bytes[15] = static_cast<std::uint8_t>(letter);
  return Uuid(bytes);
}

// The date is 1000 minus the character code: 'A' (65) gives 935 and 'B' (66) gives 934, so
// alphabetical order is newest first. Two calls with one letter give equal entries, which lets
// tests compare with a freshly built one.
HistoryEntry entry(char letter) {
  return HistoryEntry{idOf(letter),          std::string("/captures/") + letter + ".png",
                      CaptureKind::screenshot, Date{1000.0 - letter}, 10, 10, std::nullopt, std::nullopt,
                      std::nullopt};
}

// Fills entries directly, past any sorting or limit, so the history holds just the order the
// string spells out.
CaptureHistory history(const std::string& letters) {
  CaptureHistory h;
  for (char c : letters) h.entries.push_back(entry(c));
  return h;
}

// The letters of entries, recovered from their ids.
std::string letters(const std::vector<HistoryEntry>& list) {
  std::string out;
  for (const auto& e : list) out += static_cast<char>(e.id.bytes()[15]);
  return out;
}

// The last capture is the newest screenshot or video; a GIF made of a
// recording, newer as it is, is passed over.
TEST(CaptureHistory, TheLastCaptureIsTheNewestScreenshotOrVideo) {
  // Changes kind and path but keeps the id and date that follow from the letter, so 'a' stays
  // newer than 'b'.
  auto made = [](char letter, CaptureKind kind, const char* extension) {
    HistoryEntry e = entry(letter);
    e.kind = kind;
    e.path = std::string("/captures/") + letter + extension;
    return e;
  };
  struct Case {
    std::vector<HistoryEntry> entries;
    std::optional<char> last;
  };
  // Rows list the newer entry first. In the first GIF row 'a' is passed over and 'b' wins; the
  // next shows that the extension's case doesn't matter, and a lone GIF leaves no last capture.
  const Case cases[] = {
      {{}, std::nullopt},
      {{made('a', CaptureKind::recording, ".gif"), made('b', CaptureKind::recording, ".mp4")}, 'b'},
      {{made('a', CaptureKind::recording, ".GIF"), made('b', CaptureKind::screenshot, ".png")}, 'b'},
      {{made('a', CaptureKind::screenshot, ".jpg"), made('b', CaptureKind::recording, ".mp4")}, 'a'},
      {{made('a', CaptureKind::recording, ".webm")}, 'a'},
      {{made('a', CaptureKind::recording, ".gif")}, std::nullopt},
  };
  for (const Case& c : cases) {
    CaptureHistory h;
    h.entries = c.entries;
    std::optional<HistoryEntry> last = h.lastCapture();
    // Stops the test on a mismatch, before *c.last could be read while empty.
    ASSERT_EQ(last.has_value(), c.last.has_value()) << letters(c.entries);
    if (last) EXPECT_EQ(last->id, idOf(*c.last));
  }
}

// An entry with the same path or the same id is replaced, the new one goes to the front, and then
// the limit cuts from the end. Take "ABC" plus a D with A's path and limit 2: A goes, the list
// becomes DBC, C is cut, leaving "DB" and returning "AC". Position comes from adding, not from the
// date, as the Z row shows.
TEST(CaptureHistory, AddPutsTheEntryFirstAndReturnsReplacedThenCutEntries) {
  struct Case {
    const char* what;
    std::string before;
    HistoryEntry added;
    std::optional<std::int64_t> limit;
    std::string after;
    std::string returned;
  };
  auto samePathAsB = entry('D');
  samePathAsB.path = entry('B').path;
  auto sameIdAsC = entry('C');
  sameIdAsC.path = "/elsewhere/C.png";
  auto samePathAsA = entry('D');
  samePathAsA.path = entry('A').path;
  auto oldest = entry('Z');

  const Case cases[] = {
      {"same path, other id", "ABC", samePathAsB, std::nullopt, "DAC", "B"},
      {"same id, other path", "ABC", sameIdAsC, std::nullopt, "CAB", "C"},
      {"no limit keeps everything else", "ABC", entry('D'), std::nullopt, "DABC", ""},
      {"limit cuts the oldest", "ABC", entry('D'), 3, "DAB", "C"},
      {"limit 0 keeps only the new entry", "ABC", entry('D'), 0, "D", "ABC"},
      {"negative limit acts as 1", "ABC", entry('D'), -3, "D", "ABC"},
      {"replaced first, then cut", "ABC", samePathAsA, 2, "DB", "AC"},
      {"an older date still goes first", "ABC", oldest, std::nullopt, "ZABC", ""},
      {"into an empty history", "", entry('A'), 1, "A", ""},
  };
  for (const auto& c : cases) {
    auto h = history(c.before);
    auto returned = h.add(c.added, c.limit);
    EXPECT_EQ(letters(h.entries), c.after) << c.what;
    EXPECT_EQ(letters(returned), c.returned) << c.what;
    // Letters show ids alone, so in the "same id" row the old and new C look alike; comparing the
    // whole entry proves that the new one stayed.
    EXPECT_EQ(h.entries.front(), c.added) << c.what;
  }
}

TEST(CaptureHistory, ApplyLimitCutsFromTheEnd) {
  struct Case {
    std::optional<std::int64_t> limit;
    std::string after;
    std::string cut;
  };
  const Case cases[] = {{std::nullopt, "ABC", ""}, {1, "A", "BC"}, {0, "A", "BC"},
                        {2, "AB", "C"},            {3, "ABC", ""}, {99, "ABC", ""}};
  for (const auto& c : cases) {
    auto h = history("ABC");
    // apply changes the history and returns what it cut, so it has to run before the entries are
    // read on the next line.
    EXPECT_EQ(letters(h.apply(c.limit)), c.cut);
    EXPECT_EQ(letters(h.entries), c.after);
  }

  std::vector<HistoryEntry> fifty;
  for (int i = 0; i < 50; ++i) {
    auto e = entry('A');
    // Fresh ids and paths keep the add below from replacing an entry. It then makes 51 entries,
    // and limit 50 cuts exactly one, the last.
    e.id = Uuid::random();
    e.path = "/captures/" + std::to_string(i) + ".png";
    fifty.push_back(e);
  }
  CaptureHistory full;
  full.entries = fifty;
  auto cut = full.add(entry('Z'), 50);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0], fifty.back());
}

// Sixty entries with dates 0, 0, 1, 1 up to 29, 29 are sorted and cut to fifty. The newest pair is
// 58 and 59, still in that order as the sort is stable. Index 49 is the second of the twenty-fifth
// pair, with date 5, so it is 11, and entries 0 to 9 are gone.
TEST(CaptureHistory, BuildingFromAListSortsNewestFirstStablyAndKeepsFifty) {
  std::vector<HistoryEntry> list;
  for (int i = 0; i < 60; ++i) {
    HistoryEntry e = entry('A');
    e.id = Uuid::random();
    e.path = "/captures/" + std::to_string(i) + ".png";
    e.date = Date{double(i / 2)};  // pairs of equal dates
    list.push_back(e);
  }
  CaptureHistory h(list);
  ASSERT_EQ(h.entries.size(), CaptureHistory::limit);
  EXPECT_EQ(h.entries[0].path, "/captures/58.png");
  EXPECT_EQ(h.entries[1].path, "/captures/59.png");
  EXPECT_EQ(h.entries[49].path, "/captures/11.png");
  for (std::size_t i = 1; i < h.entries.size(); ++i) EXPECT_GE(h.entries[i - 1].date, h.entries[i].date);
}

TEST(CaptureHistory, EditsActOnTheFirstMatchAndAreNoOpsOtherwise) {
  auto h = history("ABC");
  auto moved = entry('D');
  moved.path = "/moved/B.png";
  // The replacement goes to the front, not into B's old place: "ABC" becomes "DAC".
  h.replacePath(entry('B').path, moved);
  EXPECT_EQ(letters(h.entries), "DAC");

  auto onNewPath = entry('E');
  onNewPath.path = "/moved/B.png";
  // The old path matches nothing, yet the new entry is still added, and it pushes out D, which
  // held the path /moved/B.png.
  h.replacePath("/not/there.png", onNewPath);
  EXPECT_EQ(letters(h.entries), "EAC");

  h.update(idOf('A'), [](HistoryEntry& e) { e.name = "Renamed"; });
  EXPECT_EQ(h.entries[1].name, "Renamed");
  // The callback must not run for an unknown id; if it did, it would report the failure itself.
  h.update(idOf('Q'), [](HistoryEntry&) { ADD_FAILURE() << "no entry has this id"; });

  EXPECT_EQ(h.remove(idOf('Q')), std::nullopt);
  EXPECT_EQ(h.remove(idOf('C')), entry('C'));
  EXPECT_EQ(letters(h.entries), "EA");

  EXPECT_EQ(letters(h.recent(5)), "EA");
  EXPECT_EQ(letters(h.recent(1)), "E");
  EXPECT_EQ(letters(h.recent(0)), "");
  EXPECT_EQ(letters(h.clear()), "EA");
  EXPECT_TRUE(h.entries.empty());
  EXPECT_TRUE(h.clear().empty());
}

TEST(CaptureHistory, PruneKeepsExistingFilesFallsBackToCopiesAndDropsTheRest) {
  struct Case {
    const char* what;
    std::string path;
    std::optional<std::string> copyPath;
    std::set<std::string> existing;
    std::optional<std::string> keptPath;  // nullopt: dropped
    bool moved;
    // How often prune may ask whether this entry's path or copy exists. The copy is asked about
    // only when the file is missing and the copy is a different path.
    int questions;
  };
  const Case cases[] = {
      {"file exists", "/d/A.png", "/h/A.png", {"/d/A.png", "/h/A.png"}, "/d/A.png", false, 1},
      {"only the copy exists", "/d/A.png", "/h/A.png", {"/h/A.png"}, "/h/A.png", true, 2},
      {"neither exists", "/d/A.png", "/h/A.png", {}, std::nullopt, false, 2},
      {"copy is the file itself", "/h/A.png", "/h/A.png", {}, std::nullopt, false, 1},
      {"no copy", "/d/A.png", std::nullopt, {}, std::nullopt, false, 1},
  };
  for (const auto& c : cases) {
    CaptureHistory h = history("BC");
    auto e = entry('A');
    e.path = c.path;
    e.copyPath = c.copyPath;
    // With neighbours on both sides, a wrong order or a wrongly dropped neighbour shows up in the
    // letters.
    h.entries.insert(h.entries.begin() + 1, e);  // between two entries that stay
    std::map<std::string, int> asked;
    auto pruned = h.prune([&](const std::string& p) {
      ++asked[p];
      return c.existing.count(p) > 0 || p == entry('B').path || p == entry('C').path;
    });
    // B and C are left out of the sum, so the number belongs to the entry under test alone.
    int questions = 0;
    for (const auto& [p, n] : asked)
      if (p != entry('B').path && p != entry('C').path) questions += n;
    EXPECT_EQ(questions, c.questions) << c.what;
    if (c.keptPath) {
      EXPECT_EQ(letters(h.entries), "BAC") << c.what;
      EXPECT_EQ(h.entries[1].path, *c.keptPath) << c.what;
      // The copy path is kept after a move, so in that row path and copyPath end up equal.
      EXPECT_EQ(h.entries[1].copyPath, c.copyPath) << c.what;
      EXPECT_TRUE(pruned.removed.empty()) << c.what;
    } else {
      EXPECT_EQ(letters(h.entries), "BC") << c.what;
      EXPECT_EQ(pruned.removed, std::vector<HistoryEntry>{e}) << c.what;
    }
    std::vector<HistoryMove> moves;
    // A move is expected from the old path to the copy. The copy is read just for rows marked
    // moved, which must therefore have one.
    if (c.moved) moves.push_back({c.path, *c.copyPath});
    EXPECT_EQ(pruned.moved, moves) << c.what;
  }
}

}  // namespace
}  // namespace pictrove
