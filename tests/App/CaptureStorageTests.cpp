#include <gtest/gtest.h>

#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <random>
#include <regex>
#include <thread>

#include "App/Capture/HeldForSaveFolder.h"
#include "App/Capture/ScreenshotFile.h"
#include "App/Capture/ScreenshotUnderWay.h"
#include "App/History/HistoryService.h"
#include "Core/Base/AtomicFile.h"
#include "Imaging/ImageExporter.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/CaptureServiceFixture.h"
#include "tests/App/HistoryServiceFixture.h"
#include "tests/Support/GuiTicks.h"
#include "tests/Support/SmallDisk.h"
#include "tests/Support/StallingMount.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

unsigned modeOf(const std::filesystem::path& p) {
  struct stat info {};
  ::lstat(p.c_str(), &info);
  return info.st_mode & 07777;
}

// A picture that doesn't compress: its PNG is about three bytes a pixel.
QImage noiseImage(int width, int height) {
  std::mt19937 random(11);
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, random() | 0xFF000000u);
  return image;
}

void makeFile(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

TEST(HeldCaptures, WaitInTheStateFolderWhichOutlivesTheSession) {
  CaptureServiceFixture f;
  f.windows.quickAccess = &f.cards;
  const auto& cards = f.cards;
  f.change([](CapturePreferences& p) { p.saveAutomatically = false; });
  f.capture().captureFullScreen();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  ASSERT_EQ(cards.shown.size(), 1u);
  EXPECT_EQ(cards.shown[0].url.parent_path(), f.fakes.folder.path() / "state" / "pictrove" / "Pictrove Held");
  EXPECT_EQ(modeOf(f.fakes.paths.stateFolder), 0700u);
  EXPECT_EQ(modeOf(f.fakes.heldFolder()), 0700u);
  EXPECT_EQ(modeOf(cards.shown[0].url), 0600u);
  EXPECT_TRUE(std::filesystem::is_empty(f.fakes.folder.path() / "run"));
}

TEST(HeldCaptures, WhenTheHoldingFolderFailsAnotherTakesTheCaptureAndOnlyAKeptOneSaysSo) {
  struct Case {
    const char* what;
    bool dataFolderWorks, temporaryFolderWorks;
    std::optional<std::string> keptIn;  // below the test's folder
  };
  const Case cases[] = {
      {"the data folder takes it", true, true, "data/Pictrove/Pictrove Held"},
      {"the private temporary folder takes it", false, true, "run/pictrove/Pictrove Held"},
      {"nothing can take it", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaptureServiceFixture f;
    const auto& root = f.fakes.folder.path();
    // Every folder that must fail would have to be made inside a file.
    makeFile(root / "blocked");
    f.change([&](CapturePreferences& p) {
      p.saveFolderPath = (root / "blocked" / "Shots").string();
      // A history in a broken data folder would have its own alerts.
      p.keepHistory = c.dataFolderWorks;
    });
    f.fakes.paths.stateFolder = root / "blocked" / "state";
    if (!c.dataFolderWorks) f.fakes.paths.dataFolder = root / "blocked" / "data";
    if (!c.temporaryFolderWorks) makeFile(root / "run" / "pictrove");
    f.restart().captureFullScreen();
    ASSERT_TRUE(ModelFixture::settleScreenshots());

    ASSERT_EQ(f.fakes.alerts.shown.size(), 1u);
    if (c.keptIn) {
      std::filesystem::path held = root / *c.keptIn / "Screenshot 2026-06-12 at 03.22.47.png";
      EXPECT_EQ(f.fakes.alerts.shown[0].second, "Couldn't save the file: Not a directory. It's kept in " +
                                                    held.string() + " until " + (root / "blocked" / "Shots").string() +
                                                    " can take it.");
      EXPECT_TRUE(samePixels(QImage(QString::fromStdString(held.string())), f.fakes.screen.displayImages[1]));
      EXPECT_EQ(modeOf(held), 0600u);
      ASSERT_EQ(f.history().entries.size(), c.dataFolderWorks ? 1u : 0u);
      // Kept for the save folder: dismissing its card leaves it.
      EXPECT_TRUE(f.capture().heldForSaveFolder().waits(held));
      CaptureItem item;
      item.url = held;
      f.capture().discardIfHeld(item);
      EXPECT_TRUE(std::filesystem::exists(held));
    } else {
      EXPECT_EQ(f.fakes.alerts.shown[0].second, "Couldn't save the file: Not a directory.");
      EXPECT_TRUE(f.history().entries.empty());
      EXPECT_EQ(f.fakes.clipboard.copies, 0);
    }
  }
}

// A screen of 450 × 450 pixels of noise, about 600 KB a capture, saved in a
// folder on `disk`; the folder.
std::filesystem::path savingNoiseTo(CaptureServiceFixture& f, const SmallDisk& disk) {
  f.fakes.screen.displayList = {DisplayInfo{1, Rect(0, 0, 450, 450), 1}};
  f.fakes.screen.displayImages[1] = noiseImage(450, 450);
  const auto folder = disk.path() / "Shots";
  f.change([&](CapturePreferences& p) { p.saveFolderPath = folder.string(); });
  return folder;
}

TEST(HeldCaptures, AFullSaveFolderHoldsTheNextCaptureAndLeavesTheSavedOnesAlone) {
  SmallDisk disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  CaptureServiceFixture f;
  // About 600 KB a capture: the first fits, the second no longer.
  const auto folder = savingNoiseTo(f, disk);
  f.capture().captureFullScreen();
  EXPECT_TRUE(ModelFixture::settleScreenshots());
  const auto saved = ModelFixture::files(folder);
  ASSERT_EQ(saved.size(), 1u);
  const std::string savedBytes = AtomicFile::read(saved[0]).value_or("");
  ASSERT_TRUE(ModelFixture::settleFiles());  // with the history's copy
  const HistoryEntry first = f.history().entries.at(0);
  f.fakes.now = f.fakes.now.adding(1);
  f.capture().captureFullScreen();
  EXPECT_TRUE(ModelFixture::settleScreenshots());

  const auto held = ModelFixture::files(f.fakes.heldFolder());
  ASSERT_EQ(held.size(), 1u);
  ASSERT_EQ(f.fakes.alerts.shown.size(), 1u);
  EXPECT_EQ(f.fakes.alerts.shown[0].second, "Couldn't save the file: No space left on device. It's kept in " +
                                                held[0].string() + " until " + folder.string() + " can take it.");
  EXPECT_TRUE(samePixels(QImage(QString::fromStdString(held[0].string())), f.fakes.screen.displayImages[1]));
  // Nothing half written beside the saved capture, which is as it was.
  EXPECT_EQ(ModelFixture::files(folder), saved);
  EXPECT_EQ(AtomicFile::read(saved[0]).value_or(""), savedBytes);
  ASSERT_TRUE(ModelFixture::settleFiles());
  auto stored = HistoryStore(f.fakes.paths.historyFile()).load().entries;
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1], first);
  EXPECT_EQ(std::filesystem::path(stored[0].path), held[0]);
}

// A screenshot the full save folder couldn't take reaches it once the disk
// has room again, without being asked: the history follows the file, and
// the person is told where it went. One for a folder that couldn't be made
// goes once it can be; a list the run leaves is taken up by the next start.
TEST(HeldCaptures, ReachTheSaveFolderOnceItCanTakeThemAndThePersonIsTold) {
  SmallDisk disk("300k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  CaptureServiceFixture f;
  const auto folder = savingNoiseTo(f, disk);
  f.capture().captureFullScreen();
  ASSERT_TRUE(ModelFixture::settleScreenshots());
  auto held = ModelFixture::files(f.fakes.heldFolder());
  ASSERT_EQ(held.size(), 1u) << "the full disk took it";
  EXPECT_TRUE(ModelFixture::files(folder).empty());
  ASSERT_TRUE(ModelFixture::settleFiles());
  // Still no room: tried, and it waits on.
  f.capture().heldForSaveFolder().tryNow();
  ASSERT_TRUE(settleLanes({CaptureService::savingLane}));
  EXPECT_EQ(ModelFixture::files(f.fakes.heldFolder()), held);

  // Room again: the next try, unasked, moves it in.
  ASSERT_TRUE(disk.remount("size=4m"));
  ASSERT_TRUE(serveEventsUntil([&] { return f.capture().heldForSaveFolder().waiting().empty(); },
                               HeldForSaveFolder::retryInterval * 3))
      << "it never reached the save folder";
  ASSERT_EQ(ModelFixture::files(folder).size(), 1u);
  const auto saved = ModelFixture::files(folder);
  EXPECT_TRUE(samePixels(QImage(QString::fromStdString(saved[0].string())), f.fakes.screen.displayImages[1]));
  EXPECT_TRUE(ModelFixture::files(f.fakes.heldFolder()).empty());
  ASSERT_EQ(f.history().entries.size(), 1u);
  EXPECT_EQ(std::filesystem::path(f.history().entries[0].path), saved[0]);
  ASSERT_NE(f.toast.current(), nullptr) << "nobody was told";
  EXPECT_TRUE(f.toast.currentMessage().contains(QString::fromStdString(saved[0].filename().string())))
      << f.toast.currentMessage().toStdString();
  ASSERT_TRUE(settleLanes({CaptureService::savingLane}));
  EXPECT_FALSE(std::filesystem::exists(f.capture().heldForSaveFolder().listFile()));

  // A folder that can't be made (a file stands where it would go) waits,
  // through a restart, until the file is gone.
  const auto blocked = f.fakes.folder.path() / "blocked";
  makeFile(blocked);
  f.change([&](CapturePreferences& p) { p.saveFolderPath = (blocked / "Shots").string(); });
  f.fakes.now = f.fakes.now.adding(1);
  f.capture().captureFullScreen();
  ASSERT_TRUE(ModelFixture::settleScreenshots());
  held = ModelFixture::files(f.fakes.heldFolder());
  ASSERT_EQ(held.size(), 1u);
  ASSERT_TRUE(settleLanes({CaptureService::savingLane}));
  EXPECT_TRUE(std::filesystem::exists(f.capture().heldForSaveFolder().listFile()));
  f.restart().placeLeftScreenshots();
  ASSERT_TRUE(settleLanes({CaptureService::savingLane}));
  ASSERT_EQ(f.capture().heldForSaveFolder().waiting().size(), 1u) << "the next start forgot it";
  std::filesystem::remove(blocked);
  f.capture().heldForSaveFolder().tryNow();
  ASSERT_TRUE(serveEventsUntil([&] { return f.capture().heldForSaveFolder().waiting().empty(); }));
  EXPECT_EQ(ModelFixture::files(blocked / "Shots").size(), 1u);
  EXPECT_TRUE(ModelFixture::files(f.fakes.heldFolder()).empty());
}

TEST(HistoryCopies, AreForThisUserOnly) {
  CaptureServiceFixture f;
  f.capture().captureFullScreen();  // saved, with a copy in the history
  f.change([](CapturePreferences& p) { p.afterScreenshot = AfterCaptureAction::copy; });
  f.capture().captureFullScreen();  // kept straight in the history folder
  ASSERT_TRUE(ModelFixture::settleFiles());
  ASSERT_EQ(f.history().entries.size(), 2u);
  EXPECT_EQ(modeOf(f.fakes.paths.historyFolder()), 0700u);
  for (const HistoryEntry& entry : f.history().entries) {
    ASSERT_TRUE(entry.copyPath) << entry.path;
    EXPECT_EQ(modeOf(*entry.copyPath), 0600u) << *entry.copyPath;
  }
  ASSERT_TRUE(ModelFixture::settleFiles());
  EXPECT_EQ(modeOf(f.fakes.paths.historyFile()), 0600u);
}

// A capture that is slow to open (here a FIFO, opened once someone writes
// to it) holds up only the copies' lane: the windows keep answering, and
// the copy that can't be made is told once, the entry kept without it.
TEST(HistoryCopies, TheWindowsKeepAnsweringWhileACopyWaitsForItsCapture) {
  HistoryServiceFixture f;
  std::filesystem::create_directories(f.fakes.saveFolder());
  const std::filesystem::path slow = f.fakes.saveFolder() / "Slow.png";
  ASSERT_EQ(::mkfifo(slow.c_str(), 0600), 0);
  GuiTicks ticks;
  std::atomic<bool> sawTicks = false, opened = false;
  std::thread writer([&, waiter = ticks.waiter(10)] {
    sawTicks = waiter();
    // Opens once the copy opened the FIFO for reading.
    for (int i = 0; i < 1000 && !opened; ++i) {
      int fd = ::open(slow.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      opened = true;
      ::close(fd);
    }
  });
  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.path = slow.string();
  f.historyService().remember(entry);
  EXPECT_TRUE(ModelFixture::settleFiles());
  writer.join();
  EXPECT_TRUE(sawTicks);
  EXPECT_TRUE(opened);
  ASSERT_EQ(f.history().entries.size(), 1u);
  EXPECT_FALSE(f.history().entries.front().copyPath);
  EXPECT_EQ(ModelFixture::files(f.fakes.paths.historyFolder()), std::vector<std::filesystem::path>{});
  ASSERT_EQ(f.fakes.alerts.shown.size(), 1u);
  EXPECT_EQ(f.fakes.alerts.shown.front().second.rfind("The history couldn't keep its own copy of this capture", 0), 0u)
      << f.fakes.alerts.shown.front().second;
  EXPECT_EQ(HistoryStore(f.fakes.paths.historyFile()).load(), f.history());
}

TEST(HistoryCopies, AFullDataFolderKeepsEveryEntryAndTheCopiesComeBackLater) {
  SmallDisk disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  CaptureServiceFixture f;
  f.fakes.paths.dataFolder = disk.path() / "Pictrove";
  // About 600 KB a capture: the first copy fits, the second no longer.
  f.fakes.screen.displayList = {DisplayInfo{1, Rect(0, 0, 450, 450), 1}};
  f.fakes.screen.displayImages[1] = noiseImage(450, 450);
  for (int i = 0; i < 3; ++i) {
    f.restart().captureFullScreen();
    ASSERT_TRUE(ModelFixture::settleFiles());
  }
  // (a restart between captures, so each capture starts from the stored history)

  ASSERT_TRUE(ModelFixture::settleFiles());
  auto stored = HistoryStore(f.fakes.paths.historyFile()).load().entries;
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_FALSE(stored[0].copyPath);
  EXPECT_FALSE(stored[1].copyPath);
  ASSERT_TRUE(stored[2].copyPath);
  // No copy was left half written.
  EXPECT_EQ(ModelFixture::files(f.fakes.paths.historyFolder()),
            std::vector<std::filesystem::path>{*stored[2].copyPath});
  std::vector<std::string> told;
  for (const auto& alert : f.fakes.alerts.shown) told.push_back(alert.second);
  EXPECT_EQ(told, std::vector<std::string>(
                      2, "The history couldn't keep its own copy of this capture: No space left on device"));

  // With room again, the next start makes the missing copies.
  ASSERT_TRUE(disk.remount("size=8m"));
  f.fakes.alerts.shown.clear();
  f.restart();
  ASSERT_TRUE(ModelFixture::settleFiles());
  stored = HistoryStore(f.fakes.paths.historyFile()).load().entries;
  ASSERT_EQ(stored.size(), 3u);
  for (const HistoryEntry& entry : stored) {
    ASSERT_TRUE(entry.copyPath) << entry.path;
    EXPECT_EQ(AtomicFile::read(*entry.copyPath), AtomicFile::read(entry.path));
  }
  EXPECT_EQ(f.history(), HistoryStore(f.fakes.paths.historyFile()).load());
  EXPECT_TRUE(f.fakes.alerts.shown.empty());
}

// The bytes this thread has handed to write(2) so far; nothing where the
// kernel keeps no count.
std::optional<std::uint64_t> bytesWrittenByThisThread() {
  std::ifstream in("/proc/thread-self/io");
  for (std::string key; in >> key;) {
    std::uint64_t value = 0;
    in >> value;
    if (key == "wchar:") return value;
  }
  return std::nullopt;
}

// A copy that can't fit never fills the disk on its way to failing: other
// files written there meanwhile (History.json) still find their room.
TEST(HistoryCopies, ACopyThatCannotFitWritesNothingAndOneThatFitsIsMade) {
  SmallDisk disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  if (!bytesWrittenByThisThread()) GTEST_SKIP() << "no count of the bytes written";
  TemporaryFolder captures;
  const std::filesystem::path folder = disk.path() / "History";
  struct Case {
    std::size_t bytes;
    bool made;
  };
  for (const Case& c : {Case{2 << 20, false}, Case{600 << 10, true}}) {
    SCOPED_TRACE(c.bytes);
    const std::filesystem::path source = captures.path() / ("Capture " + std::to_string(c.bytes) + ".png");
    ASSERT_FALSE(AtomicFile::write(source, std::string(c.bytes, 'x')));
    std::error_code error;
    const std::uint64_t before = *bytesWrittenByThisThread();
    auto copy = HistoryService::makeHistoryCopy(source, folder, error);
    const std::uint64_t written = *bytesWrittenByThisThread() - before;
    ASSERT_EQ(copy.has_value(), c.made) << error.message();
    if (c.made) {
      EXPECT_EQ(AtomicFile::read(*copy), AtomicFile::read(source));
      continue;
    }
    EXPECT_EQ(error, std::errc::no_space_on_device);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(ModelFixture::files(folder), std::vector<std::filesystem::path>{});
  }
}

TEST(HistoryCopies, ATellingIsOncePerProblemWhileTheModelRuns) {
  SmallDisk disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  CaptureServiceFixture f;
  f.fakes.paths.dataFolder = disk.path() / "Pictrove";
  f.fakes.screen.displayList = {DisplayInfo{1, Rect(0, 0, 450, 450), 1}};
  f.fakes.screen.displayImages[1] = noiseImage(450, 450);
  for (int i = 0; i < 4; ++i) f.capture().captureFullScreen();
  ASSERT_TRUE(ModelFixture::settleFiles());
  // A copy that seemed to fit may still fill the disk for a moment, so
  // History.json's write may meet a full disk too: a problem of its own,
  // told once as well.
  std::set<std::string> told;
  int copies = 0;
  for (const auto& alert : f.fakes.alerts.shown) {
    EXPECT_TRUE(told.insert(alert.second).second) << "told twice: " << alert.second;
    copies += alert.second.rfind("The history couldn't keep its own copy of this capture", 0) == 0;
  }
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(f.history().entries.size(), 4u);
}

// What a quit in the middle of a burst of captures leaves: copies made whose
// entries never heard of them, and a second copy of an entry that has one.
// The next start gives each entry one copy and removes the copies no entry
// names; a file of the folder holding nothing else's capture stays.
TEST(HistoryCopies, AfterAQuitEachEntryHasOneCopyAndUnnamedCopiesGo) {
  CaptureServiceFixture f;
  for (int i = 0; i < 3; ++i) {
    QImage image = noiseImage(400, 300);
    image.setPixel(0, 0, 0xFF000000u + i);
    f.fakes.screen.displayImages[1] = image;
    f.capture().captureFullScreen();
    EXPECT_TRUE(ModelFixture::settleScreenshots());
  }
  ASSERT_TRUE(ModelFixture::settleFiles());
  std::vector<HistoryEntry> entries = f.history().entries;
  ASSERT_EQ(entries.size(), 3u);
  for (const HistoryEntry& entry : entries) ASSERT_TRUE(entry.copyPath) << entry.path;
  const std::filesystem::path folder = f.fakes.paths.historyFolder();
  const std::filesystem::path unnamed = *entries[0].copyPath, second = folder / "Second copy.png",
                              alone = folder / "Alone.png";
  f.restart([&] {
    // The first entry's copy was made but the quit came before it was named.
    CaptureHistory stored = HistoryStore(f.fakes.paths.historyFile()).load();
    stored.update(entries[0].id, [](HistoryEntry& entry) { entry.copyPath.reset(); });
    ASSERT_FALSE(HistoryStore(f.fakes.paths.historyFile()).save(stored));
    // The second entry's copy was made twice; the spare carries a sidecar.
    std::filesystem::copy_file(*entries[1].copyPath, second);
    std::ofstream(folder / "Second copy.repro.json") << "{}";
    std::ofstream(alone) << "nobody else holds this";
  });
  ASSERT_TRUE(ModelFixture::settleFiles());

  std::vector<std::filesystem::path> expected{alone};
  for (const HistoryEntry& entry : f.history().entries) {
    ASSERT_TRUE(entry.copyPath) << entry.path;
    EXPECT_EQ(AtomicFile::read(*entry.copyPath), AtomicFile::read(entry.path));
    expected.push_back(*entry.copyPath);
  }
  // The unnamed copy became the first entry's: no second one was made.
  EXPECT_EQ(f.history().entries[0].copyPath, unnamed.string());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ModelFixture::files(folder), expected);
  EXPECT_EQ(HistoryStore(f.fakes.paths.historyFile()).load(), f.history());
}

// Holds the screenshots' lane until let go, as a slow disk or encoder would.
struct HeldScreenshotLane {
  std::promise<void> go;
  HeldScreenshotLane() {
    Background::run(Background::lane("Screenshots"), [held = go.get_future().share()] { held.wait(); });
  }
  void letGo() { go.set_value(); }
};

TEST(ScreenshotFiles, AreMadeWhileTheGuiThreadTurnsAndRememberedInTheOrderTaken) {
  CaptureServiceFixture f;
  f.windows.quickAccess = &f.cards;
  const auto& cards = f.cards;
  f.change([](CapturePreferences& p) { p.playSound = true; });
  HeldScreenshotLane lane;
  // Two in the same second, as a burst takes them.
  for (int i = 0; i < 2; ++i) {
    QImage image = patternImage(400, 300, i);
    f.fakes.screen.displayImages[1] = image;
    f.capture().captureFullScreen();
  }
  GuiTicks ticks;
  ASSERT_TRUE(serveEventsUntil([&] { return *ticks.count >= 3; }));
  EXPECT_TRUE(ModelFixture::files(f.fakes.saveFolder()).empty());
  EXPECT_TRUE(f.history().entries.empty());
  EXPECT_TRUE(cards.shown.empty());
  EXPECT_EQ(f.fakes.sound.played.size(), 0u);

  lane.letGo();
  ASSERT_TRUE(ModelFixture::settleScreenshots());
  std::vector<std::filesystem::path> saved = ModelFixture::files(f.fakes.saveFolder());
  ASSERT_EQ(saved.size(), 2u);
  ASSERT_EQ(cards.shown.size(), 2u);
  ASSERT_EQ(f.history().entries.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Each card and entry (newest first) names the file of its own picture.
    EXPECT_TRUE(samePixels(*ImageExporter::load(cards.shown[i].url), patternImage(400, 300, i)));
    EXPECT_TRUE(cards.shown[i].thumbnail);
    EXPECT_EQ(f.history().entries[1 - i].path, cards.shown[i].url.string());
  }
  EXPECT_NE(cards.shown[0].url, cards.shown[1].url);
  EXPECT_EQ(f.fakes.sound.played.size(), 2u);
}

TEST(ScreenshotFiles, ABurstWrittenTogetherIsHandedOnInOrderWithOnlyTheNewestCopied) {
  CaptureServiceFixture f;
  f.windows.quickAccess = &f.cards;
  const auto& cards = f.cards;
  HeldScreenshotLane lane;
  for (int i = 0; i < 3; ++i) {
    f.fakes.screen.displayImages[1] = patternImage(400, 300, i);
    f.capture().captureFullScreen();
  }
  // All three files are made before the GUI thread hears of the first.
  std::promise<void> written;
  Background::run(Background::lane("Screenshots"), [&written] { written.set_value(); });
  lane.letGo();
  written.get_future().wait();
  ASSERT_TRUE(ModelFixture::settleScreenshots());

  ASSERT_EQ(cards.shown.size(), 3u);
  ASSERT_EQ(f.history().entries.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(samePixels(*ImageExporter::load(cards.shown[i].url), patternImage(400, 300, i)));
    EXPECT_EQ(f.history().entries[2 - i].path, cards.shown[i].url.string());
  }
  // The clipboard ends with the newest, offered once.
  EXPECT_EQ(f.fakes.clipboard.file, cards.shown[2].url);
  EXPECT_TRUE(samePixels(QImage::fromData(f.fakes.clipboard.png, "PNG"), patternImage(400, 300, 2)));
  EXPECT_EQ(f.fakes.clipboard.copies, 1);
}

TEST(ScreenshotFiles, AQuitWhileTheyAreBeingWrittenKeepsEveryFileAndEntry) {
  CaptureServiceFixture f;
  auto lane = std::make_unique<HeldScreenshotLane>();
  for (int i = 0; i < 3; ++i) {
    f.fakes.screen.displayImages[1] = patternImage(400, 300, i);
    f.capture().captureFullScreen();
  }
  // Let go only once the quit has begun; no event is served before it.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    lane->letGo();
  });
  f.restart();
  later.join();
  ASSERT_TRUE(ModelFixture::settleFiles());
  const std::vector<HistoryEntry>& entries = f.history().entries;
  ASSERT_EQ(entries.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Newest first, each holding its own picture.
    auto image = ImageExporter::load(entries[2 - i].path);
    ASSERT_TRUE(image);
    EXPECT_TRUE(samePixels(*image, patternImage(400, 300, i)));
  }
  EXPECT_EQ(ModelFixture::files(f.fakes.saveFolder()).size(), 3u);
}

unsigned currentUmask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// A screenshot for the save folder is made in our saving folder first, then
// moved there: under the same name and mode as written straight there, on
// the same disk and on another, leaving nothing behind.
TEST(SavingFolder, AScreenshotReachesTheSaveFolderAsItWouldStraightAndNothingStaysBehind) {
  SmallDisk disk("8m");
  for (bool otherDisk : {false, true}) {
    SCOPED_TRACE(otherDisk ? "another disk" : "the same disk");
    if (otherDisk && !disk.mounted()) GTEST_SKIP() << disk.why();
    CaptureServiceFixture f;
    const auto folder = otherDisk ? disk.path() / "Shots" : f.fakes.saveFolder();
    f.change([&](CapturePreferences& p) { p.saveFolderPath = folder.string(); });
    f.capture().captureFullScreen();
    ASSERT_TRUE(ModelFixture::settleFiles());
    const auto saved = ModelFixture::files(folder);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(std::regex_match(saved[0].filename().string(),
                                 std::regex(R"(Screenshot \d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d\.png)")))
        << saved[0];
    EXPECT_EQ(modeOf(saved[0]), 0666u & ~currentUmask());
    EXPECT_TRUE(samePixels(*ImageExporter::load(saved[0]), f.fakes.screen.displayImages[1]));
    EXPECT_TRUE(ModelFixture::files(f.fakes.paths.savingFolder()).empty());
    ASSERT_EQ(f.history().entries.size(), 1u);
    EXPECT_EQ(f.history().entries[0].path, saved[0].string());
    EXPECT_TRUE(f.fakes.alerts.shown.empty());
  }
}

// The write tells of a file for the save folder once it is whole in the
// saving folder, so that it may be moved while the card's thumbnail and the
// clipboard's bytes are made; moved then, it is handed on from its save
// folder with both. One whose clipboard PNG is read back from the file
// isn't told of before that.
TEST(SavingFolder, AFileMovedAsSoonAsItsWriteTellsOfItIsHandedOnWithItsThumbnailAndClipboardBytes) {
  for (ImageFormat format : {ImageFormat::png, ImageFormat::jpeg}) {
    SCOPED_TRACE(toString(format));
    CaptureServiceFixture f;
    ScreenshotFile::Order order;
    order.image = patternImage(400, 300);
    order.format = format;
    order.base = "Early";
    order.extension = std::string(info(format).fileExtension);
    order.folder = f.fakes.saveFolder();
    order.paths = f.fakes.paths;
    order.thumbnailPixels = 100;
    order.forClipboard = true;
    ScreenshotUnderWay underWay;
    bool told = false;
    underWay.made(ScreenshotFile::write(order, [&](const ScreenshotFile::Placing& placing) {
      told = true;
      EXPECT_EQ(placing.folder, *order.folder);
      auto whole = ImageExporter::load(placing.file);
      ASSERT_TRUE(whole);
      EXPECT_TRUE(samePixels(*whole, order.image));
      underWay.spooled(placing);
      underWay.place(f.fakes.paths);
      EXPECT_EQ(ModelFixture::files(*order.folder).size(), 1u);
    }));
    EXPECT_EQ(told, format == ImageFormat::png);
    if (!told) underWay.place(f.fakes.paths);
    EXPECT_FALSE(underWay.waitsForPlace());
    ScreenshotFile file = underWay.take();
    const auto saved = ModelFixture::files(*order.folder);
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_TRUE(file.url);
    EXPECT_EQ(*file.url, saved[0]);
    EXPECT_EQ(file.folderToFlush, order.folder);
    EXPECT_FALSE(file.toPlace);
    ASSERT_TRUE(file.thumbnail);
    EXPECT_EQ(file.thumbnail->width(), 100);
    EXPECT_FALSE(QImage::fromData(file.png, "PNG").isNull());
    EXPECT_TRUE(ModelFixture::files(f.fakes.paths.savingFolder()).empty());
  }
}

// A file for the save folder is moved there by the lanes alone, while the
// GUI thread doesn't turn: it hears of each move after, and then remembers
// and shows each capture once, in the order taken.
TEST(SavingFolder, TheLanesMoveAFileIntoTheSaveFolderWhileTheGuiThreadIsBusy) {
  CaptureServiceFixture f;
  f.windows.quickAccess = &f.cards;
  HeldScreenshotLane lane;
  for (int i = 0; i < 2; ++i) {
    f.fakes.screen.displayImages[1] = patternImage(400, 300, i);
    f.capture().captureFullScreen();
  }
  GuiTicks ticks;
  ASSERT_TRUE(serveEventsUntil([&] { return *ticks.count >= 3; }));
  // From here on no event is served until both files are there.
  lane.letGo();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ModelFixture::files(f.fakes.saveFolder()).size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::vector<std::filesystem::path> saved = ModelFixture::files(f.fakes.saveFolder());
  ASSERT_EQ(saved.size(), 2u) << "a move waited for the GUI thread";
  EXPECT_TRUE(f.history().entries.empty());
  EXPECT_TRUE(f.cards.shown.empty());

  ASSERT_TRUE(ModelFixture::settleFiles());
  ASSERT_EQ(f.history().entries.size(), 2u);
  ASSERT_EQ(f.cards.shown.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.cards.shown[i].url.parent_path(), f.fakes.saveFolder());
    EXPECT_TRUE(samePixels(*ImageExporter::load(f.cards.shown[i].url), patternImage(400, 300, i)));
    EXPECT_EQ(f.history().entries[1 - i].path, f.cards.shown[i].url.string());
  }
  EXPECT_TRUE(ModelFixture::files(f.fakes.paths.savingFolder()).empty());
  EXPECT_TRUE(f.fakes.alerts.shown.empty());
}

// The move itself: a rename on one disk (the same file, no copy), a copy on
// another; a name taken gets a number; a folder that can't be made leaves
// the file where it was.
TEST(SavingFolder, MovingIntoAFolderKeepsTheNameFreeAndTheFileWhenItCant) {
  SmallDisk disk("8m");
  TemporaryFolder here;
  struct Case {
    const char* what;
    bool otherDisk, nameTaken, folderIsAFile;
    const char* name;  // none: it stays
  };
  const Case cases[] = {
      {"same disk", false, false, false, "Shot.png"},
      {"same disk, name taken", false, true, false, "Shot 2.png"},
      {"other disk", true, false, false, "Shot.png"},
      {"other disk, name taken", true, true, false, "Shot 2.png"},
      {"a file where the folder goes", false, false, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherDisk && !disk.mounted()) GTEST_SKIP() << disk.why();
    const auto root = (c.otherDisk ? disk.path() : here.path()) / c.what;
    const auto file = here.path() / "saving" / c.what / "Shot.png";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "picture";
    struct stat before {};
    ::stat(file.c_str(), &before);
    const auto folder = root / "Shots";
    if (c.folderIsAFile) makeFile(folder);
    if (c.nameTaken) makeFile(folder / "Shot.png");

    auto moved = ScreenshotFile::moveInto(file, folder);
    if (c.name == nullptr) {
      ASSERT_TRUE(std::holds_alternative<std::error_code>(moved));
      EXPECT_EQ(AtomicFile::read(file).value_or(""), "picture");
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(moved)) << std::get<std::error_code>(moved).message();
    const auto& target = std::get<std::filesystem::path>(moved);
    EXPECT_EQ(target, folder / c.name);
    EXPECT_EQ(AtomicFile::read(target).value_or(""), "picture");
    EXPECT_FALSE(std::filesystem::exists(file));
    struct stat after {};
    ::stat(target.c_str(), &after);
    EXPECT_EQ(after.st_ino == before.st_ino && after.st_dev == before.st_dev, !c.otherDisk);
    if (c.nameTaken) {
      EXPECT_EQ(AtomicFile::read(folder / "Shot.png").value_or(""), "x");
    }
  }
}

// A save folder whose disk stops answering holds the card back until the
// file is there; meanwhile, within half a second, the person is told what
// it waits for and where.
TEST(SavingFolder, ADiskThatStallsSaysWhatTheScreenshotWaitsFor) {
  StallingMount disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  static_assert(CaptureService::slowSavingNotice <= std::chrono::milliseconds(500));
  CaptureServiceFixture f;
  f.windows.quickAccess = &f.cards;
  const auto folder = disk.path() / "Shots";
  std::filesystem::create_directories(folder);
  f.change([&](CapturePreferences& p) { p.saveFolderPath = folder.string(); });
  disk.stall();
  f.capture().captureFullScreen();
  ASSERT_TRUE(serveEventsUntil([&] { return f.toast.current() != nullptr; }, std::chrono::seconds(10)))
      << "nothing said while the disk held the screenshot";
  EXPECT_TRUE(f.toast.currentMessage().startsWith("Saving the screenshot in " + QString::fromStdString(folder.string())))
      << f.toast.currentMessage().toStdString();
  EXPECT_TRUE(f.cards.shown.empty()) << "a card for a file not yet there";
  disk.release();
  ASSERT_TRUE(serveEventsUntil([&] { return !f.cards.shown.empty(); }, std::chrono::seconds(20)));
  EXPECT_EQ(f.cards.shown[0].url.parent_path(), folder);
  EXPECT_EQ(ModelFixture::files(disk.backing() / "Shots").size(), 1u);
}

// What a run left in the saving folder reaches the save folder at the next
// start, under its name and in the history; where the save folder refuses
// it, it stays, and the start says why and where it is.
TEST(SavingFolder, TheNextStartSavesWhatTheLastRunLeftOrSaysWhereItIs) {
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "the save folder refuses it" : "the save folder takes it");
    CaptureServiceFixture f;
    const auto left =
        f.fakes.paths.savingFolder() / "0F8C1B7E-2D4A-4C39-9E51-7A6B3C2D1E0F" / "Screenshot 2026-12-24 at 23.01.02.png";
    std::filesystem::create_directories(left.parent_path());
    const QImage picture = patternImage(120, 80, 3);
    ASSERT_TRUE(picture.save(QString::fromStdString(left.string()), "PNG"));
    const auto folder = f.fakes.folder.path() / "Shots";
    if (refused) makeFile(folder);
    f.change([&](CapturePreferences& p) { p.saveFolderPath = folder.string(); });

    f.capture().placeLeftScreenshots();
    ASSERT_TRUE(ModelFixture::settleFiles());
    if (!refused) {
      const auto saved = folder / left.filename();
      EXPECT_TRUE(samePixels(*ImageExporter::load(saved), picture));
      EXPECT_TRUE(ModelFixture::files(f.fakes.paths.savingFolder()).empty());
      ASSERT_EQ(f.history().entries.size(), 1u);
      EXPECT_EQ(f.history().entries[0].path, saved.string());
      EXPECT_EQ(f.history().entries[0].pixelWidth, 120);
      EXPECT_EQ(f.history().entries[0].pixelHeight, 80);
      EXPECT_TRUE(f.fakes.alerts.shown.empty());
    } else {
      EXPECT_TRUE(std::filesystem::exists(left));
      EXPECT_TRUE(f.history().entries.empty());
      ASSERT_EQ(f.fakes.alerts.shown.size(), 1u);
      EXPECT_EQ(f.fakes.alerts.shown[0].second, "Pictrove ended before a screenshot reached " + folder.string() +
                                                    ": Not a directory. It's kept in " + left.string() + ".");
    }
  }
}

TEST(Start, LeftoversOfKilledWritesGoFromOurFolders) {
  HistoryServiceFixture f;
  const std::string uuid = "0F8C1B7E-2D4A-4C39-9E51-7A6B3C2D1E0F";
  const std::vector<std::filesystem::path> leftovers = {
      f.fakes.saveFolder() / (".Screenshot 2026-06-12 at 03.22.47.png." + uuid + ".part"),
      f.fakes.saveFolder() / ".pictrove-0123456789ABCDEF.part",
      f.fakes.paths.historyFolder() / ".pictrove-FEDCBA9876543210.part",
      f.fakes.paths.dataFolder / ("History.json." + uuid + ".tmp"),
      f.fakes.heldFolder() / ".pictrove-00000000000000AA.part",
  };
  const std::vector<std::filesystem::path> kept = {
      f.fakes.saveFolder() / "Screenshot.png",
      f.fakes.saveFolder() / ".hidden.part",
      f.fakes.paths.historyFolder() / ".pictrove-1111111111111111.part",  // still being written
  };
  auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
  for (const auto& path : leftovers) {
    makeFile(path);
    std::filesystem::last_write_time(path, old);
  }
  for (const auto& path : kept) makeFile(path);
  f.historyService();
  for (const auto& path : leftovers) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

}  // namespace
}  // namespace pictrove
