#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <thread>

#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QThreadPool>

#include "App/AI/AIController.h"
#include "App/History/HistoryService.h"
#include "Core/AI/SearchIndexStore.h"
#include "Core/AI/SearchLookupFile.h"
#include "tests/Support/Lanes.h"
#include "tests/App/AIControllerFixture.h"

namespace pictrove {
namespace {

// Answers only when the test says so, so the order of reads and what happens
// meanwhile are the test's to choose.
struct FakePageReader final : CapturePageReader {
  struct Pending {
    std::string path;
    std::function<void(PageReading)> done;
  };
  std::deque<Pending>* pending;
  explicit FakePageReader(std::deque<Pending>& queue) : pending(&queue) {}
  void read(const std::filesystem::path& path, std::function<void(PageReading)> done) override {
    pending->push_back({path.string(), std::move(done)});
  }
};

PageReading page(const std::string& text) {
  RecognizedLine line;
  line.text = text;
  return {PageReading::Outcome::read, RecognizedPage({line})};
}

class SearchIndexUpkeep : public ::testing::Test {
 protected:
  SearchIndexUpkeep() { start(); }

  // The AI controller, with its index file read (on the index's lane).
  void start() {
    fixture.makePageReader = [this] { return std::make_unique<FakePageReader>(reads); };
    // Made, it reads nothing; the first question about the index reads the file.
    EXPECT_FALSE(ai().isLoaded());
    ai().index();
    EXPECT_TRUE(ModelFixture::settleFiles());
    EXPECT_FALSE(ai().indexLoading());
  }

  AIController& ai() { return fixture.ai(); }
  std::filesystem::path indexFile() const { return fixture.fakes.paths.searchIndexFile(); }
  // What is on disk once the waiting save is written.
  CaptureSearchIndex stored() {
    ai().saveIndexNow();
    EXPECT_TRUE(ModelFixture::settleFiles());
    return SearchIndexStore(indexFile()).load();
  }

  void search(bool on) {
    fixture.change([&](CapturePreferences& p) { p.ai.search = on; });
  }

  HistoryEntry remember(const std::string& name, CaptureKind kind = CaptureKind::screenshot) {
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = (fixture.fakes.saveFolder() / name).string();
    entry.kind = kind;
    entry.date = Date{static_cast<double>(++clock)};
    fixture.historyService().remember(entry);
    return entry;
  }

  // Answers the oldest pending read.
  void answer(PageReading reading) {
    ASSERT_FALSE(reads.empty());
    auto next = std::move(reads.front());
    reads.pop_front();
    next.done(std::move(reading));
  }

  std::vector<std::string> pendingPaths() const {
    std::vector<std::string> paths;
    for (const auto& p : reads) paths.push_back(p.path);
    return paths;
  }

  AIControllerFixture fixture;
  std::deque<FakePageReader::Pending> reads;
  int clock = 0;
};

TEST_F(SearchIndexUpkeep, NamedScreenshotIsIndexedWithoutReadingAgain) {
  search(true);
  const std::string path = (fixture.fakes.saveFolder() / "Checkout.png").string();
  ai().namedCaptures[path] = {"Payment error", page("Card declined").page};
  remember("Checkout.png");
  EXPECT_TRUE(reads.empty());
  EXPECT_TRUE(ai().namedCaptures.empty());
  const SearchIndexEntry expected{path, "Card declined", "Payment error"};
  ASSERT_NE(ai().index().entry(path), std::nullopt);
  EXPECT_EQ(*ai().index().entry(path), expected);
  EXPECT_EQ(ai().index().entries(), stored().entries());
}

TEST_F(SearchIndexUpkeep, NewCaptures) {
  struct Case {
    const char* name;
    bool search;
    CaptureKind kind;
    std::optional<std::string> smartName;
    std::optional<PageReading> reading;  // none: no read expected
    std::optional<SearchIndexEntry> expected;
  };
  const std::string path = "Shot.png";
  const Case cases[] = {
      {"read text", true, CaptureKind::screenshot, std::nullopt, page("Hello"), SearchIndexEntry{"", "Hello", std::nullopt}},
      {"unloadable image keeps its smart name", true, CaptureKind::screenshot, "Login form",
       PageReading{PageReading::Outcome::notLoaded, {}}, SearchIndexEntry{"", "", "Login form"}},
      {"failed reading", true, CaptureKind::screenshot, std::nullopt, PageReading{PageReading::Outcome::notRead, {}},
       SearchIndexEntry{"", "", std::nullopt}},
      {"recording", true, CaptureKind::recording, std::nullopt, std::nullopt, std::nullopt},
      // Last: switching search back on would start a catch-up read.
      {"search off", false, CaptureKind::screenshot, "Name", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    search(c.search);
    const std::string full = (fixture.fakes.saveFolder() / path).string();
    if (c.smartName) ai().namedCaptures[full] = {c.smartName, std::nullopt};
    HistoryEntry entry = remember(path, c.kind);
    EXPECT_TRUE(ai().namedCaptures.empty()) << c.name;  // taken whether used or not
    EXPECT_EQ(reads.size(), c.reading ? 1u : 0u) << c.name;
    if (c.reading) answer(*c.reading);
    if (c.expected) {
      SearchIndexEntry expected = *c.expected;
      expected.path = full;
      ASSERT_NE(ai().index().entry(full), std::nullopt) << c.name;
      EXPECT_EQ(*ai().index().entry(full), expected) << c.name;
      EXPECT_EQ(ai().index().entries(), stored().entries()) << c.name;
    } else {
      EXPECT_EQ(ai().index().entry(full), std::nullopt) << c.name;
    }
    ai().clearIndex();
    reads.clear();
  }
}

TEST_F(SearchIndexUpkeep, FollowsTheHistory) {
  search(true);
  HistoryEntry first = remember("First.png");
  answer(page("first text"));
  remember("Second.png");
  answer(page("second text"));

  // A known capture reported with a new path takes its entry along.
  HistoryEntry moved = first;
  moved.path = (fixture.fakes.saveFolder() / "Moved.png").string();
  fixture.historyService().remember(moved);
  EXPECT_EQ(ai().index().entry(first.path), std::nullopt);
  ASSERT_NE(ai().index().entry(moved.path), std::nullopt);
  EXPECT_EQ(ai().index().entry(moved.path)->text, "first text");
  EXPECT_EQ(ai().index().entries(), stored().entries());

  // Dropping the oldest capture when the history is full drops its entry.
  fixture.change([](CapturePreferences& p) { p.historyLimit = 1; });
  EXPECT_EQ(ai().index().entry(moved.path), std::nullopt);
  EXPECT_EQ(stored().entries().size(), 1u);
}

// The index file is read off the GUI thread: what changes the index while it
// is read applies to what was read, and is written back with it.
TEST_F(SearchIndexUpkeep, ChangesMadeWhileTheFileIsReadApplyToWhatWasRead) {
  search(true);
  HistoryEntry first = remember("First.png");
  answer(page("first text"));
  HistoryEntry second = remember("Second.png");
  answer(page("second text"));
  ASSERT_EQ(stored().entries().size(), 2u);
  // The captures are there at the next start, so the history keeps them.
  std::filesystem::create_directories(fixture.fakes.saveFolder());
  for (const HistoryEntry& entry : {first, second}) std::ofstream(entry.path) << "capture";

  fixture.restart();
  ASSERT_TRUE(ai().indexLoading());
  HistoryEntry moved = first;
  moved.path = (fixture.fakes.saveFolder() / "Moved.png").string();
  fixture.historyService().remember(moved);
  ai().captureRemembered(second);  // read again: the text comes while the file is still read
  answer(page("second text, read again"));
  ASSERT_TRUE(ModelFixture::settleFiles());
  ASSERT_FALSE(ai().indexLoading());
  EXPECT_EQ(ai().index().entry(first.path), std::nullopt);
  ASSERT_NE(ai().index().entry(moved.path), std::nullopt);
  EXPECT_EQ(ai().index().entry(moved.path)->text, "first text");
  ASSERT_NE(ai().index().entry(second.path), std::nullopt);
  EXPECT_EQ(ai().index().entry(second.path)->text, "second text, read again");
  EXPECT_EQ(ai().index().entries(), stored().entries());
}

TEST_F(SearchIndexUpkeep, ReadingFinishedAfterTheCaptureLeftIsDropped) {
  search(true);
  remember("Gone.png");
  fixture.change([](CapturePreferences& p) { p.historyLimit = 1; });
  remember("Kept.png");  // pushes Gone.png out while its reading is pending
  answer(page("late text"));
  answer(page("kept text"));
  ASSERT_EQ(ai().index().entries()->size(), 1u);
  EXPECT_EQ(ai().index().entries()->begin()->second.text, "kept text");
}

TEST_F(SearchIndexUpkeep, SwitchingSearchOffClearsAndOnRebuilds) {
  search(true);
  remember("Old.png");
  answer(page("old text"));
  ai().saveIndexNow();
  ASSERT_TRUE(ModelFixture::settleFiles());
  ASSERT_TRUE(std::filesystem::exists(indexFile()));

  search(false);
  EXPECT_TRUE(ai().index().entries()->empty());
  ASSERT_TRUE(ModelFixture::settleFiles());
  EXPECT_FALSE(std::filesystem::exists(indexFile()));

  remember("Middle.png");
  remember("Clip.mp4", CaptureKind::recording);
  remember("New.png");
  EXPECT_TRUE(reads.empty());

  // Turned on: every screenshot without an entry, newest first, one at a
  // time.
  search(true);
  EXPECT_EQ(pendingPaths(), std::vector<std::string>{(fixture.fakes.saveFolder() / "New.png").string()});
  answer(page("new text"));
  EXPECT_EQ(stored().entries().size(), 1u);
  EXPECT_EQ(pendingPaths(), std::vector<std::string>{(fixture.fakes.saveFolder() / "Middle.png").string()});
  answer(PageReading{PageReading::Outcome::notRead, {}});  // skipped
  answer(page("old text again"));
  EXPECT_TRUE(reads.empty());
  EXPECT_EQ(stored().entries().size(), 2u);
  EXPECT_EQ(ai().index().entry((fixture.fakes.saveFolder() / "Middle.png").string()), std::nullopt);

  // Switched off midway, the catch-up stops.
  search(false);
  remember("Later.png");
  search(true);
  EXPECT_EQ(pendingPaths(), std::vector<std::string>{(fixture.fakes.saveFolder() / "Later.png").string()});
  search(false);
  answer(page("ignored"));
  EXPECT_TRUE(reads.empty());
  EXPECT_TRUE(ai().index().entries()->empty());
}

TEST_F(SearchIndexUpkeep, KeepsTextWhenReadingAgainFails) {
  search(true);
  HistoryEntry entry = remember("Shot.png");
  answer(page("first reading"));
  ai().captureRemembered(entry);  // as when a deleted capture comes back
  answer(PageReading{PageReading::Outcome::notRead, {}});
  EXPECT_EQ(ai().index().entry(entry.path)->text, "first reading");
}

TEST_F(SearchIndexUpkeep, SaveFailureIsReported) {
  search(true);
  std::filesystem::create_directories(indexFile());  // a folder where the file goes
  remember("Shot.png");
  answer(page("text"));
  ai().saveIndexNow();
  ASSERT_TRUE(ModelFixture::settleFiles());
  ASSERT_TRUE(ai().lastProblem());
  EXPECT_EQ(ai().lastProblem()->rfind("Couldn't save the search index: ", 0), 0u);
  EXPECT_NE(ai().index().entry((fixture.fakes.saveFolder() / "Shot.png").string()), std::nullopt);  // kept in memory
}

TEST(ThreadedPageReader, AnswersOnTheMainThreadAndNeverAfterItIsGone) {
  TemporaryFolder folder;
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  const auto picture = folder.path() / "blank.png";
  ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));

  struct Case { const char* name; std::filesystem::path path; PageReading::Outcome outcome; };
  const Case cases[] = {
      {"missing file", folder.path() / "missing.png", PageReading::Outcome::notLoaded},
      {"not an image", folder.path() / "notes.png", PageReading::Outcome::notLoaded},
      {"blank image", picture, PageReading::Outcome::read},
  };
  std::ofstream(folder.path() / "notes.png") << "not a picture";
  for (const auto& c : cases) {
    auto reader = makeThreadedPageReader();
    std::optional<PageReading> answer;
    const auto mainThread = std::this_thread::get_id();
    reader->read(c.path, [&](PageReading reading) {
      EXPECT_EQ(std::this_thread::get_id(), mainThread) << c.name;
      answer = std::move(reading);
    });
    for (int i = 0; i < 500 && !answer; ++i) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->outcome, c.outcome) << c.name;
  }

  bool answered = false;
  auto reader = makeThreadedPageReader();
  reader->read(folder.path() / "missing.png", [&](PageReading) { answered = true; });
  reader.reset();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  EXPECT_FALSE(answered);
}

TEST_F(SearchIndexUpkeep, SearcherAnswersLaterFromTheCurrentIndexAndHistory) {
  search(true);
  remember("Invoice March.png");
  answer(page("Total due with this invoice"));
  remember("Notes.png");
  answer(page("Meeting notes: send the invoice"));

  auto searched = [&](const std::string& query) {
    std::optional<std::vector<SearchHit>> hits;
    ai().searcher().search(query, 1, [&](std::vector<SearchHit> found) { hits = std::move(found); });
    // Not on the asker's call: the search runs on the searcher's thread.
    EXPECT_FALSE(hits);
    EXPECT_TRUE(ai().searcher().isSearching());
    QDeadlineTimer deadline(10000);
    while (!hits && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(ai().searcher().isSearching());
    return hits.value_or(std::vector<SearchHit>{});
  };
  auto expected = [&](const std::string& query) {
    auto hits = ai().index().search(query, fixture.history().entries).value();
    // Only the best hit was asked to come with its snippet.
    for (std::size_t i = 1; i < hits.size(); ++i) hits[i].snippet.reset();
    return hits;
  };

  auto first = searched("invoice");
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first, expected("invoice"));
  EXPECT_TRUE(first[0].snippet);

  // A new capture and its text: the next search sees both.
  remember("Invoice April.png");
  answer(page("Another invoice"));
  auto second = searched("invoice");
  EXPECT_EQ(second.size(), 3u);
  EXPECT_EQ(second, expected("invoice"));
  EXPECT_EQ(searched("zebra"), std::vector<SearchHit>{});
}

// Another program (a backup or sync tool, `: > file`) cuts the lookup the
// searcher reads short, or writes another over it, while the application
// runs: the next search answers all the same, from one made again from the
// index file, which then takes its place; the changes not yet saved stay.
TEST_F(SearchIndexUpkeep, ALookupCutShortOrWrittenOverUnderTheSearcherIsMadeAgainAndTheSearchAnswers) {
  search(true);
  for (int i = 0; i < 40; ++i) {
    remember("Invoice " + std::to_string(i) + ".png");
    answer(page("Total due with invoice number " + std::to_string(i) + " and crash log"));
  }
  ai().saveIndexNow();
  ASSERT_TRUE(ModelFixture::settleFiles());
  const std::filesystem::path lookup = SearchLookupFile::beside(indexFile());
  ASSERT_TRUE(std::filesystem::exists(lookup));
  ASSERT_EQ(ai().index().base()->docCount(), 40u);
  QSignalSpy repaired(&ai().searcher(), &CaptureSearcher::repaired);

  const auto searched = [&](const std::string& query) {
    std::optional<std::vector<SearchHit>> hits;
    ai().searcher().search(query, CaptureSearchIndex::everyHit,
                           [&](std::vector<SearchHit> found) { hits = std::move(found); });
    EXPECT_TRUE(serveEventsUntil([&] { return hits.has_value(); })) << query;
    return hits.value_or(std::vector<SearchHit>{});
  };
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const std::string good = [&] {
    std::ifstream in(lookup, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const Case cases[] = {
      {"cut to nothing", [&] { ASSERT_EQ(::truncate(lookup.c_str(), 0), 0); }},
      {"cut in half", [&] { ASSERT_EQ(::truncate(lookup.c_str(), off_t(good.size() / 2)), 0); }},
      {"written over in place",
       [&] {
         std::string bytes = good;
         for (std::size_t at = 4096; at < bytes.size(); at += 61) bytes[at] = 'x';
         std::ofstream(lookup, std::ios::binary | std::ios::in) << bytes;
       }},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A change not saved yet, over the lookup as it is.
    remember("Fresh " + std::to_string(round) + ".png");
    answer(page("zebra crossing " + std::to_string(round)));
    const auto before = ai().index().base();
    const CaptureSearchIndex plain(ai().index().entries().value());
    c.change();
    for (const char* query : {"invoice", "crash log", "zebra", "7"})
      EXPECT_EQ(searched(query), plain.search(query, fixture.history().entries)) << query;
    EXPECT_EQ(repaired.count(), ++round);
    EXPECT_NE(ai().index().base(), before) << "the lookup made again took the damaged one's place";
    EXPECT_FALSE(ai().index().damaged());
    EXPECT_EQ(searched("zebra").size(), std::size_t(round));
  }
  // Saved afterwards, all is in the files.
  ai().saveIndexNow();
  ASSERT_TRUE(ModelFixture::settleFiles());
  EXPECT_EQ(stored().entries().size(), 43u);
  EXPECT_EQ(SearchIndexStore(indexFile()).open().entries(), stored().entries());
}

}  // namespace
}  // namespace pictrove
