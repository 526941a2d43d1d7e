// The sync controller over a fake server: scheduling, withdrawal, status and
// opening other computers' files.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "App/Sync/SyncController.h"
#include "Core/Base/AtomicFile.h"
#include "Platform/Fake/FakeSecretStore.h"
#include "Platform/Fake/FakeSyncServer.h"
#include "tests/App/AppTestSupport.h"
#include "tests/Sync/ForwardingServer.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Holds the fakes and a controller wired to them by pointer and reference. `sync` is declared last
// so that it is destroyed first, while the fakes its callbacks use still exist.
class SyncControllerTest : public ::testing::Test {
 protected:
  SyncControllerTest() {
    // The key is the service name with "user@address", and it has to match the user and address
    // stored in the settings below for the lookup to succeed.
    secrets.passwords[{"dev.lumvik.pictrove.sync", "me@https://dav.example/"}] = "pw";
    Json server = Json::object();
    server["address"] = "https://dav.example/";
    server["user"] = "me";
    fixture.defaults.setValue(SyncController::serverKey, server);
  }

  // Made at the first call, so a test can change the defaults or the state file beforehand. After
  // sync.reset() the next call makes a new controller on the same settings and the same fake
  // server.
  SyncController& controller() {
    if (!sync) {
      SyncController::Services services;
      // Each server made here forwards to the one fake, so its files, its failWith and its
      // beforeWrite carry over from run to run.
      services.makeServer = [this](const WebDavAccount&) { return std::make_unique<ForwardingServer>(server); };
      services.secrets = &secrets;
      services.computerName = [] { return "Desk"; };
      services.open = [this](const fs::path& f) { opened.push_back(f); };
      services.reveal = [this](const fs::path& f) { revealed.push_back(f); };
      services.beep = [this] { ++beeps; };
      sync = std::make_unique<SyncController>(fixture.model(), services);
    }
    return *sync;
  }

  // Writes a real file, then copies the history, adds the entry and sets the whole history back,
  // so the model sees the change as one replacement.
  void addCapture(const std::string& name) {
    auto file = fixture.folder.path() / name;
    std::ofstream(file) << name;
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = file.string();
    entry.date = fixture.now;
    CaptureHistory history = fixture.model().history();
    history.add(entry, std::nullopt);
    fixture.model().setHistory(history);
  }

  // Starts from the current preferences so that the other switches keep their values.
  void turnOn() {
    SyncPreferences p = controller().preferences();
    p.enabled = true;
    controller().setPreferences(p);
  }

  // Counts all runs since the spy was made, not new ones: a test that has seen one run waits for 2
  // next. The event loop turns meanwhile, for up to ten seconds.
  bool waitForRuns(QSignalSpy& spy, int count) {
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 10000);
  }

  ModelFixture fixture;
  FakeSecretStore secrets;
  FakeSyncServer server;
  std::vector<fs::path> opened, revealed;
  int beeps = 0;
  std::unique_ptr<SyncController> sync;
};

TEST_F(SyncControllerTest, ARunAskedForDuringARunFinishesItAndRunsOnceMore) {
  std::mutex mutex;
  std::condition_variable released;
  bool go = false, blocked = false;
  // Holds the run at its first write until `go` is set. `go` then stays true, so later writes,
  // including those of the second run, pass straight through.
  server.beforeWrite = [&](const std::string&) {
    std::unique_lock lock(mutex);
    blocked = true;
    released.wait(lock, [&] { return go; });
  };
  controller().start();
  QSignalSpy runs(&controller(), &SyncController::runFinished);
  turnOn();
  controller().syncNow();
  // `blocked` proves that the run is in the middle of a write, so the requests that follow really
  // do arrive during it.
  ASSERT_TRUE(QTest::qWaitFor([&] { std::lock_guard lock(mutex); return blocked; }, 10000));
  // Three requests during one run must merge into a single further run: 1 + 1 = 2 finished runs,
  // not 4.
  for (int i = 0; i < 3; ++i) controller().syncNow();
  {
    std::lock_guard lock(mutex);
    go = true;
  }
  released.notify_all();
  ASSERT_TRUE(waitForRuns(runs, 2));
  // Reaching two runs doesn't rule out a third, so the test gives a surplus one 1.5 seconds to
  // appear before counting exactly.
  QTest::qWait(1500);
  EXPECT_EQ(runs.count(), 2);
  EXPECT_EQ(controller().problem(), std::nullopt);
  EXPECT_TRUE(server.files.count("Pictrove/settings.json"));
}

TEST_F(SyncControllerTest, AWithdrawalLeftPendingIsFinishedByTheFirstRunAfterSwitchingBackOn) {
  addCapture("one.png");
  addCapture("two.png");
  addCapture("three.png");
  controller().start();
  QSignalSpy runs(&controller(), &SyncController::runFinished);
  turnOn();
  controller().syncNow();
  ASSERT_TRUE(waitForRuns(runs, 1));
  ASSERT_EQ(controller().state().published.size(), 3u);

  server.failWith = SyncServerError::unreachable;  // the withdrawal can't reach it
  SyncPreferences p = controller().preferences();
  p.enabled = false;
  controller().setPreferences(p);
  // Switching sync off starts a run of its own to withdraw the captures, which is the second one
  // counted although syncNow() was not called.
  ASSERT_TRUE(waitForRuns(runs, 2));
  ASSERT_TRUE(controller().state().unpublished);
  EXPECT_EQ(controller().state().unpublished->size(), 3u);

  // One capture leaves the history while sync is off, then sync comes back.
  CaptureHistory history = fixture.model().history();
  // Now three captures await withdrawal but two are in the history. The next run must remove the
  // third one's record and leave the other two published.
  Uuid gone = history.entries.back().id;
  history.entries.pop_back();
  fixture.model().setHistory(history);
  server.failWith.reset();
  turnOn();
  EXPECT_TRUE(controller().state().unpublished);  // kept, not dropped
  controller().syncNow();
  ASSERT_TRUE(waitForRuns(runs, 3));
  EXPECT_FALSE(controller().state().unpublished);
  EXPECT_EQ(controller().state().published.size(), 2u);
  EXPECT_FALSE(server.files.count("Pictrove/captures/" + gone.string() + ".json"));
  // starts_with() adds 1 for each path in the captures folder and 0 for others such as the
  // settings, so two records are expected.
  std::size_t records = 0;
  for (const auto& [path, file] : server.files) records += path.starts_with("Pictrove/captures/");
  EXPECT_EQ(records, 2u);
}

TEST_F(SyncControllerTest, OnlyARefusedLoginReadsAsNoAccount) {
  const std::pair<SyncServerError, SyncStatus::Case> cases[] = {
      {SyncServerError::noAccount, SyncStatus::Case::noAccount},
      {SyncServerError::unreachable, SyncStatus::Case::problem},
      {SyncServerError::storageFull, SyncStatus::Case::problem},
  };
  int finished = 0;
  for (const auto& [error, status] : cases) {
    // A new controller for each error keeps the status of the previous round out of this one. The
    // previous spy is already gone, as it lives inside the loop body.
    sync.reset();
    server.failWith = error;
    controller().start();
    QSignalSpy runs(&controller(), &SyncController::runFinished);
    turnOn();
    controller().syncNow();
    ASSERT_TRUE(waitForRuns(runs, 1));
    EXPECT_EQ(controller().status().kind, status) << controller().status().text(fixture.now);
    ++finished;
  }
  // Shows that the loop went through all three errors.
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(SyncController::describe(SyncServerError::unreachable),
            "Can't reach the sync server right now. Pictrove tries again later.");
}

TEST_F(SyncControllerTest, OpenRunsOnlyPicturesAndMoviesAndRevealsTheRest) {
  SyncLocalState state;
  state.zoneReady = true;
  struct Case {
    std::string fileName;
    std::string bytes;
    bool opens;
  };
  QByteArray png;
  {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  // The first case has a picture's name and bytes. The second is a launcher by both name and
  // content, and the third has a picture's name over a shell script, so the name alone must not be
  // enough to open it.
  const Case cases[] = {
      {"shot.png", png.toStdString(), true},
      {"run me.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c 'touch /tmp/owned'\n", false},
      {"picture.png", "#!/bin/sh\necho not a picture\n", false},
  };
  std::vector<Uuid> ids;
  for (const auto& c : cases) {
    SyncedCapture capture;
    capture.id = Uuid::random();
    capture.fileName = c.fileName;
    capture.device = "OTHER";
    capture.deviceName = "Laptop";
    capture.hasFile = true;
    state.remote[capture.id] = capture;
    ids.push_back(capture.id);
    // Asks the sync code itself where the file belongs, so the controller later looks in exactly
    // the place the test wrote to.
    auto file = *SyncCycle::localFile(controller().filesFolder(), capture);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << c.bytes;
  }
  fs::create_directories(controller().folder());
  // The state has to be on disk before start(), which reads it. The write returns an error value,
  // so false means success.
  ASSERT_FALSE(AtomicFile::write(controller().stateFile(), state.toJson().dump()));
  controller().start();
  ASSERT_EQ(controller().otherComputers().size(), 3u);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[i].fileName);
    opened.clear();
    revealed.clear();
    // open() returns true for revealing as well as for opening; the two lists tell which one
    // happened. They are emptied for each case so that their sizes are 0 or 1.
    ASSERT_TRUE(controller().open(ids[i]));
    EXPECT_EQ(opened.size(), cases[i].opens ? 1u : 0u);
    EXPECT_EQ(revealed.size(), cases[i].opens ? 0u : 1u);
  }
  EXPECT_FALSE(controller().open(Uuid::random()));
}

TEST_F(SyncControllerTest, AnUnreadableStateFileIsMovedAsideAndReadsAsEmpty) {
  fs::create_directories(controller().folder());
  // The text breaks off inside the "published" array, so it can't be parsed as JSON.
  std::ofstream(controller().stateFile()) << "{\"document\": {\"fields\": {}}, \"published\": [";
  controller().start();
  EXPECT_TRUE(fs::exists(controller().stateFile().string() + ".unreadable"));
  EXPECT_TRUE(controller().state().remote.empty());
  EXPECT_FALSE(controller().state().zoneReady);
}

TEST_F(SyncControllerTest, SyncNowWithoutAServerBeeps) {
  // Has to come before the first controller() call, so that the controller is made without a
  // server.
  fixture.defaults.removeValue(SyncController::serverKey);
  controller().start();
  turnOn();
  controller().syncNow();
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(controller().status().kind, SyncStatus::Case::notInThisBuild);
}

}  // namespace
}  // namespace pictrove
