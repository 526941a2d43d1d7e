// The start with whatever lies in the stores' places: nothing stops it, what
// can't be read is moved aside and told once, the index is there for the
// first search (a word it lacks answered from its terms while it is read),
// and what a cut-short run left unlisted or unread is taken up.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <tuple>

#include <QImage>

#include "App/AI/AIController.h"
#include "App/History/HistoryService.h"
#include "App/Sync/SyncService.h"
#include "Core/AI/SearchIndexStore.h"
#include "Core/History/HistoryStore.h"
#include "Core/Settings/FilenamePattern.h"
#include "tests/App/AppTestSupport.h"
#include "tests/Support/NoFileOfOurs.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Reads every capture's text at once: its file's name.
struct NameReader final : CapturePageReader {
  void read(const fs::path& path, std::function<void(PageReading)> done) override {
    RecognizedLine line;
    line.text = "words of " + path.stem().string();
    done({PageReading::Outcome::read, RecognizedPage({line})});
  }
};

Json searchOn() {
  CapturePreferences p;
  p.ai.search = true;
  return p.toJson();
}

void writeImage(const fs::path& path) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(QImage(8, 6, QImage::Format_RGB32).save(QString::fromStdString(path.string()), "PNG"));
}

HistoryEntry screenshot(const fs::path& path, double date) {
  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.path = path.string();
  entry.date = Date{date};
  entry.pixelWidth = 8;
  entry.pixelHeight = 6;
  return entry;
}

void setModified(const fs::path& path, std::time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::vector<std::string> told(const FakeAlerts& alerts, const std::string& aside) {
  std::vector<std::string> sentences;
  for (const auto& [title, sentence] : alerts.shown)
    if (sentence.find(aside) != std::string::npos) sentences.push_back(sentence);
  return sentences;
}

// Each store the start reads, where it lies and how the start reaches it.
struct StartStore {
  const char* name;
  std::function<fs::path(const AppPaths&)> file;
  bool searchOn = false;
  // What of the start reads it, once the model is made.
  std::function<void(ModelFixture&)> reach = [](ModelFixture&) {};
};

const StartStore startStores[] = {
    {"history", [](const AppPaths& paths) { return paths.historyFile(); }},
    {"search index", [](const AppPaths& paths) { return paths.searchIndexFile(); }, true},
    {"search index lookup", [](const AppPaths& paths) { return paths.dataFolder / "SearchIndex.lookup"; }, true},
    {"sync state", [](const AppPaths& paths) { return paths.dataFolder / "Sync" / "State.json"; }, false,
     [](ModelFixture& f) { f.model().sync().start(); }},
    {"agent log", [](const AppPaths& paths) { return paths.dataFolder / "Agent Log.json"; }, false,
     [](ModelFixture& f) { f.model().agents(); }},
};

TEST(StoresAtStart, WhatStandsInAStoresPlaceIsMovedAsideToldOnceAndTheStartGoesOn) {
  for (const StartStore& store : startStores) {
    for (const NoFileOfOurs& thing : noFilesOfOurs) {
      SCOPED_TRACE(std::string(store.name) + ", " + thing.name);
      std::map<std::string, Json, std::less<>> stored;
      if (store.searchOn) stored[std::string(CapturePreferences::defaultsKey)] = searchOn();
      ModelFixture f(stored);
      const fs::path file = store.file(f.paths);
      fs::create_directories(file.parent_path());
      if (file.filename() == "SearchIndex.lookup") {
        ASSERT_FALSE(SearchIndexStore(f.paths.searchIndexFile())
                         .save(CaptureSearchIndex(std::vector<SearchIndexEntry>{SearchIndexEntry::make("/a.png", "x")})));
        fs::remove(file);
      }
      if (!thing.make(file)) {
        EXPECT_EQ(std::string_view(thing.name), "a device node like /dev/zero");
        continue;
      }
      f.model();
      store.reach(f);
      ASSERT_TRUE(ModelFixture::settleFiles());
      if (store.searchOn) {
        EXPECT_FALSE(f.model().ai().indexLoading());
      }
      const std::string aside = file.filename().string() + ".unreadable";
      EXPECT_EQ(told(f.alerts, aside).size(), 1u);
      EXPECT_TRUE(thing.unchanged(file.string() + ".unreadable"));
      // The start went on: captures are remembered and written down.
      const fs::path shot = f.saveFolder() / "Shot.png";
      writeImage(shot);
      f.model().historyService().remember(screenshot(shot, 1781234567));
      ASSERT_TRUE(ModelFixture::settleFiles());
      EXPECT_EQ(HistoryStore(f.paths.historyFile()).load().entries.size(), 1u);
    }
  }
}

TEST(StoresAtStart, ASearchAskedWhileTheIndexIsReadWaitsForIt) {
  ModelFixture f({{std::string(CapturePreferences::defaultsKey), searchOn()}});
  const fs::path shot = f.saveFolder() / "Deploy.png";
  writeImage(shot);
  CaptureHistory history;
  history.entries.push_back(screenshot(shot, 1781234567));
  ASSERT_FALSE(HistoryStore(f.paths.historyFile()).save(history));
  ASSERT_FALSE(SearchIndexStore(f.paths.searchIndexFile())
                   .save(CaptureSearchIndex(
                       std::vector<SearchIndexEntry>{SearchIndexEntry::make(shot.string(), "kubernetes rollout")})));
  // The index's lane is busy until the search was asked.
  auto busy = std::make_shared<std::atomic<bool>>(true);
  Background::run(Background::lane(AIController::indexLane), [busy] {
    while (busy->load()) std::this_thread::yield();
  });
  f.makePageReader = [] { return std::make_unique<NameReader>(); };
  AppModel& model = f.model();
  ASSERT_TRUE(model.ai().indexLoading());
  std::optional<std::vector<SearchHit>> hits;
  model.ai().searcher().search("kubernetes", 1, [&](std::vector<SearchHit> found) { hits = std::move(found); });
  busy->store(false);
  ASSERT_TRUE(serveEventsUntil([&] { return hits.has_value(); }));
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ((*hits)[0].entry.path, shot.string());
}

TEST(StoresAtStart, ScreenshotsTheIndexLacksAreReadAtStart) {
  ModelFixture f({{std::string(CapturePreferences::defaultsKey), searchOn()}});
  const fs::path indexed = f.saveFolder() / "Indexed.png", unread = f.saveFolder() / "Unread.png";
  CaptureHistory history;
  for (const fs::path& shot : {unread, indexed}) {
    writeImage(shot);
    history.entries.push_back(screenshot(shot, 1781234567));
  }
  ASSERT_FALSE(HistoryStore(f.paths.historyFile()).save(history));
  // The run before was cut short after the first was read.
  ASSERT_FALSE(SearchIndexStore(f.paths.searchIndexFile())
                   .save(CaptureSearchIndex(std::vector<SearchIndexEntry>{SearchIndexEntry::make(indexed.string(), "old")})));
  f.makePageReader = [] { return std::make_unique<NameReader>(); };
  AppModel& model = f.model();
  ASSERT_TRUE(serveEventsUntil([&] { return !model.ai().indexLoading(); }));
  ASSERT_TRUE(ModelFixture::settleFiles());
  ASSERT_TRUE(model.ai().index().entry(unread.string()));
  EXPECT_EQ(model.ai().index().entry(unread.string())->text, "words of Unread");
  EXPECT_EQ(model.ai().index().entry(indexed.string())->text, "old");
}

TEST(StoresAtStart, OurScreenshotsTheHistoryDoesNotListComeBack) {
  ModelFixture f;
  const std::time_t listedAt = std::time(nullptr) - 100;
  const FilenamePattern pattern{std::string(FilenamePattern::defaultPattern)};
  const auto ours = [&](std::time_t taken) {
    FilenamePattern::Context context{CaptureKind::screenshot, CaptureMode::area, std::nullopt, Date{double(taken)},
                                     TimeZone(), std::nullopt};
    return f.saveFolder() / pattern.fileName(context, "png");
  };
  const fs::path listed = ours(listedAt - 50);
  writeImage(listed);
  CaptureHistory history;
  history.entries.push_back(screenshot(listed, double(listedAt - 50)));
  ASSERT_FALSE(HistoryStore(f.paths.historyFile()).save(history));
  setModified(f.paths.historyFile(), listedAt);

  // Taken after the list was last written, by a run that was killed.
  const fs::path first = ours(listedAt + 10), second = ours(listedAt + 20);
  writeImage(first);
  setModified(first, listedAt + 10);
  writeImage(second);
  setModified(second, listedAt + 20);
  // Not taken up: older than the list (a capture the history let go), the
  // person's own file, a file named like ours that is no image, a link.
  const fs::path older = ours(listedAt - 40), own = f.saveFolder() / "holiday.png", broken = ours(listedAt + 30),
                 link = ours(listedAt + 40);
  writeImage(older);
  setModified(older, listedAt - 40);
  writeImage(own);
  std::ofstream(broken) << "not an image";
  fs::create_symlink(own, link);

  f.model();
  ASSERT_TRUE(ModelFixture::settleFiles());
  std::vector<std::string> paths;
  for (const HistoryEntry& entry : f.model().history().entries) paths.push_back(entry.path);
  EXPECT_EQ(paths, (std::vector<std::string>{second.string(), first.string(), listed.string()}));
  EXPECT_EQ(HistoryStore(f.paths.historyFile()).load().entries.size(), 3u);
  // Once listed, the next start has nothing to take up.
  f.restart();
  ASSERT_TRUE(ModelFixture::settleFiles());
  EXPECT_EQ(f.model().history().entries.size(), 3u);
}

// What was saved while the history was off was never to be listed: turning
// it on marks the list as written then.
TEST(StoresAtStart, ScreenshotsSavedWhileTheHistoryWasOffStayOut) {
  CapturePreferences off;
  off.keepHistory = false;
  ModelFixture f({{std::string(CapturePreferences::defaultsKey), off.toJson()}});
  const std::time_t listedAt = std::time(nullptr) - 100;
  ASSERT_FALSE(HistoryStore(f.paths.historyFile()).save({}));
  setModified(f.paths.historyFile(), listedAt);
  f.model();
  FilenamePattern::Context context{CaptureKind::screenshot, CaptureMode::area, std::nullopt, Date{double(listedAt)},
                                   TimeZone(), std::nullopt};
  const fs::path unlisted =
      f.saveFolder() / FilenamePattern{std::string(FilenamePattern::defaultPattern)}.fileName(context, "png");
  writeImage(unlisted);
  setModified(unlisted, listedAt + 10);
  f.change([](CapturePreferences& p) { p.keepHistory = true; });
  ASSERT_TRUE(ModelFixture::settleFiles());
  f.restart();
  ASSERT_TRUE(ModelFixture::settleFiles());
  EXPECT_TRUE(f.model().history().entries.empty());
}

}  // namespace
}  // namespace pictrove
