// The sync controller over a fake server: scheduling, withdrawal, status and
// opening other computers' files.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "App/Sync/SyncService.h"
#include "Core/Base/AtomicFile.h"
#include "Platform/Fake/FakeSecretStore.h"
#include "Platform/Fake/FakeSyncServer.h"
#include "tests/App/AppTestSupport.h"
#include "tests/Sync/SyncServiceFixture.h"
#include "tests/Support/GuiTicks.h"
#include "tests/Support/Lanes.h"
#include "tests/Support/SmallDisk.h"
#include "tests/Support/UnreadableFile.h"
#include "tests/Sync/ForwardingServer.h"
#include "tests/Sync/WebDavPeers.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Each test drives one sync service on the GUI thread against a fake or a local server, waiting
// for work on other threads through the event loop or by settling lanes.
class SyncServiceTest : public ::testing::Test {
 protected:
  SyncServiceTest() { useServer("https://dav.example/", "pw"); }
  // The secret store and the server are the test's: the lookups and the run
  // under way end before they go.
  ~SyncServiceTest() override {
    // Done by hand because the members are destroyed only after this body. The service goes first
    // so that it asks for nothing new, then background work gets up to ten seconds to end while
    // the fakes still exist.
    sync.reset();
    Background::stopAll(std::chrono::seconds(10));
  }

  // The server the stored settings name, user "me", with its password.
  void useServer(const std::string& address, const std::string& password) {
    // The password is filed under "me@" plus the address, matching the user and address stored
    // below. Call this before controller() is first used for the service to start with this
    // server.
    secrets.passwords[{"dev.lumvik.pictrove.sync", "me@" + address}] = password;
    Json server = Json::object();
    server["address"] = address;
    server["user"] = "me";
    fixture.fakes.defaults.setValue(SyncService::serverKey, server);
  }

  // A test that needs other seams assigns `sync` itself before the first call; this then returns
  // that service instead of making one.
  SyncService& controller() {
    if (!sync) sync = fixture.makeSyncService(services());
    return *sync;
  }

  SyncService::Services services() {
    SyncService::Services services;
    services.makeServer = [this](const WebDavAccount&) { return std::make_unique<ForwardingServer>(server); };
    // The store is a member of the test, so the shared pointer gets a deleter that does nothing.
    // Without it the last owner would delete an object that was never allocated by itself.
    services.secrets = std::shared_ptr<SecretStore>(&secrets, [](SecretStore*) {});
    services.computerName = [] { return "Desk"; };
    services.open = [this](const fs::path& f) { opened.push_back(f); };
    services.reveal = [this](const fs::path& f) { revealed.push_back(f); };
    services.beep = [this] { ++beeps; };
    return services;
  }

  void addCapture(const std::string& name) {
    auto file = fixture.fakes.folder.path() / name;
    std::ofstream(file) << name;
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = file.string();
    entry.date = fixture.fakes.now;
    CaptureHistory history = fixture.history();
    history.add(entry, std::nullopt);
    fixture.setHistory(history);
  }

  // Another computer's capture and its file, as that computer left them on the server.
  SyncedCapture putRemote(const std::string& fileName, const std::string& bytes) {
    SyncedCapture capture;
    capture.id = Uuid::random();
    capture.name = "From the laptop";
    capture.fileName = fileName;
    capture.device = "OTHER";
    capture.deviceName = "Laptop";
    capture.hasFile = true;
    capture.bytes = std::int64_t(bytes.size());
    capture.date = fixture.fakes.now;
    // The record and the file lie under separate folders joined by the capture's id. `bytes` in
    // the record has the file's real size.
    server.put("Pictrove/captures/" + capture.id.string() + ".json", capture.text());
    server.put("Pictrove/files/" + capture.id.string() + "/" + fileName, bytes);
    return capture;
  }

  // Unlike turnOn(), this also asks for the files, which the download tests need.
  void turnOnWithFiles() {
    SyncPreferences p = controller().preferences();
    p.enabled = true;
    p.historyFiles = true;
    controller().setPreferences(p);
  }

  void turnOn() {
    SyncPreferences p = controller().preferences();
    p.enabled = true;
    controller().setPreferences(p);
  }

  // Started, with the state file read and what the start wrote written.
  void startAndRead() {
    controller().start();
    // Two rounds, because work finishing on the lane can lead to more work on it: the first lets
    // the read end, the second the write that follows. A failed assertion leaves just this helper,
    // not the test that called it.
    for (int round = 0; round < 2; ++round) ASSERT_TRUE(settleLanes({SyncService::stateLane}));
  }

  bool waitForRuns(QSignalSpy& spy, int count) {
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 10000);
  }

  SyncServiceFixture fixture;
  FakeSecretStore secrets;
  FakeSyncServer server;
  std::vector<fs::path> opened, revealed;
  int beeps = 0;
  std::unique_ptr<SyncService> sync;
};

TEST_F(SyncServiceTest, ARunAskedForDuringARunFinishesItAndRunsOnceMore) {
  std::mutex mutex;
  std::condition_variable released;
  bool go = false, blocked = false;
  // The write waits on the run's thread while the test goes on here. Waiting releases the mutex,
  // so the test can still read `blocked` and set `go`.
  server.beforeWrite = [&](const std::string&) {
    std::unique_lock lock(mutex);
    blocked = true;
    released.wait(lock, [&] { return go; });
  };
  startAndRead();
  QSignalSpy runs(&controller(), &SyncService::runFinished);
  turnOn();
  controller().syncNow();
  ASSERT_TRUE(QTest::qWaitFor([&] { std::lock_guard lock(mutex); return blocked; }, 10000));
  // These arrive while the first run is held, so they may add one run between them and no more.
  for (int i = 0; i < 3; ++i) controller().syncNow();
  {
    std::lock_guard lock(mutex);
    go = true;
  }
  released.notify_all();
  ASSERT_TRUE(waitForRuns(runs, 2));
  // Time for an unwanted third run to show itself before the exact count.
  QTest::qWait(1500);
  EXPECT_EQ(runs.count(), 2);
  EXPECT_EQ(controller().problem(), std::nullopt);
  EXPECT_TRUE(server.files.count("Pictrove/settings.json"));
}

TEST_F(SyncServiceTest, AWithdrawalLeftPendingIsFinishedByTheFirstRunAfterSwitchingBackOn) {
  addCapture("one.png");
  addCapture("two.png");
  addCapture("three.png");
  startAndRead();
  QSignalSpy runs(&controller(), &SyncService::runFinished);
  turnOn();
  controller().syncNow();
  ASSERT_TRUE(waitForRuns(runs, 1));
  ASSERT_EQ(controller().state().published.size(), 3u);

  // The error stays set until failWith.reset(), so the run that switching off starts fails and its
  // three captures remain listed in `unpublished`.
  server.failWith = SyncServerError::unreachable;  // the withdrawal can't reach it
  SyncPreferences p = controller().preferences();
  p.enabled = false;
  controller().setPreferences(p);
  ASSERT_TRUE(waitForRuns(runs, 2));
  ASSERT_TRUE(controller().state().unpublished);
  EXPECT_EQ(controller().state().unpublished->size(), 3u);

  // One capture leaves the history while sync is off, then sync comes back.
  CaptureHistory history = fixture.history();
  // The id is kept because the entry is about to go, and the test later checks that this very
  // record has left the server.
  Uuid gone = history.entries.back().id;
  history.entries.pop_back();
  fixture.setHistory(history);
  server.failWith.reset();
  turnOn();
  EXPECT_TRUE(controller().state().unpublished);  // kept, not dropped
  controller().syncNow();
  ASSERT_TRUE(waitForRuns(runs, 3));
  EXPECT_FALSE(controller().state().unpublished);
  // Three were published and one has left the history, so the run that finishes the withdrawal
  // must end with two published again.
  EXPECT_EQ(controller().state().published.size(), 2u);
  EXPECT_FALSE(server.files.count("Pictrove/captures/" + gone.string() + ".json"));
  std::size_t records = 0;
  for (const auto& [path, file] : server.files) records += path.starts_with("Pictrove/captures/");
  EXPECT_EQ(records, 2u);
}

TEST_F(SyncServiceTest, OnlyARefusedLoginReadsAsNoAccount) {
  const std::pair<SyncServerError, SyncStatus::Case> cases[] = {
      {SyncServerError::noAccount, SyncStatus::Case::noAccount},
      {SyncServerError::unreachable, SyncStatus::Case::problem},
      {SyncServerError::storageFull, SyncStatus::Case::problem},
  };
  int finished = 0;
  for (const auto& [error, status] : cases) {
    // Ends the service of the previous round before the error changes, so each status comes from a
    // service that has met a single kind of failure.
    sync.reset();
    server.failWith = error;
    startAndRead();
    QSignalSpy runs(&controller(), &SyncService::runFinished);
    turnOn();
    controller().syncNow();
    ASSERT_TRUE(waitForRuns(runs, 1));
    EXPECT_EQ(controller().status().kind, status) << controller().status().text(fixture.fakes.now);
    ++finished;
  }
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(SyncService::describe(SyncServerError::unreachable),
            "Can't reach the sync server right now. Pictrove tries again later.");
}

// Of the eight cases only the first opens. Three of the cases after it show that a harmless name
// over a script, a launcher, or real PNG bytes under ".html" all end in the folder view, and
// "shot.jpg" shows that even two picture types have to agree.
TEST_F(SyncServiceTest, OpenRunsOnlyPicturesAndMoviesAndRevealsTheRest) {
  SyncLocalState state;
  state.zoneReady = true;
  struct Case {
    std::string fileName;
    std::string bytes;
    bool opens;
  };
  QByteArray png;
  {
    // A real 4 by 4 PNG made by Qt, so that the test of the bytes has a picture to recognise.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  // The desktop picks the opener by the name: a picture by its bytes under
  // another type's name is only shown in its folder.
  const Case cases[] = {
      {"shot.png", png.toStdString(), true},
      {"run me.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c 'touch /tmp/owned'\n", false},
      {"picture.png", "#!/bin/sh\necho not a picture\n", false},
      {"page.html", png.toStdString(), false},
      {"launch.desktop", png.toStdString(), false},
      {"tool.sh", png.toStdString(), false},
      {"shot.jpg", png.toStdString(), false},
      {"no extension", png.toStdString(), false},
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
    // The path comes from the record's own fields, so the record has to be filled in before this
    // call.
    auto file = *SyncCycle::localFile(controller().filesFolder(), capture);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << c.bytes;
  }
  fs::create_directories(controller().folder());
  // Written before the start, which takes the remote captures from this file; no server is needed
  // for them.
  ASSERT_FALSE(AtomicFile::write(controller().stateFile(), state.toJson().dump()));
  startAndRead();
  ASSERT_EQ(controller().otherComputers().size(), std::size(cases));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[i].fileName);
    opened.clear();
    revealed.clear();
    ASSERT_TRUE(controller().open(ids[i]));
    // Exactly one of the two lists gets an entry, which also rules out a file being both opened
    // and revealed.
    EXPECT_EQ(opened.size(), cases[i].opens ? 1u : 0u);
    EXPECT_EQ(revealed.size(), cases[i].opens ? 0u : 1u);
  }
  // An id that no computer published is refused rather than revealed.
  EXPECT_FALSE(controller().open(Uuid::random()));
}

// The start reads the state off the GUI thread, before anything is written
// over it: a change of the settings asked meanwhile follows the read.
TEST_F(SyncServiceTest, TheStateIsReadOffTheGuiThreadBeforeAnyWrite) {
  fs::create_directories(controller().folder());
  SyncLocalState stored;
  stored.zoneReady = true;
  stored.lastSync = Date{1'700'000'000};
  // Mode 0600 lets only the owner read the state.
  ASSERT_FALSE(AtomicFile::write(controller().stateFile(), stored.toJson().dump(), 0600));
  // The state's lane is busy until the start has returned.
  auto busy = std::make_shared<std::atomic<bool>>(true);
  // Holds the lane so that the start's read must queue behind this task. The task owns a share of
  // the flag, so the flag outlives whichever side finishes first.
  Background::run(Background::lane(SyncService::stateLane), [busy] {
    while (busy->load()) std::this_thread::yield();
  });
  controller().start();
  // The lane is still held, so a true value here could only come from a read made on this thread.
  EXPECT_FALSE(controller().state().zoneReady) << "read on the GUI thread";
  SyncPreferences p = controller().preferences();
  // Flipping the switch makes it a real change whatever the default is, so there is something to
  // save while the read is pending.
  p.historyFiles = !p.historyFiles;
  controller().setPreferences(p);
  busy->store(false);
  // The first round covers the queued read, the second the saving that follows it.
  for (int round = 0; round < 2; ++round) ASSERT_TRUE(settleLanes({SyncService::stateLane}));
  EXPECT_TRUE(controller().state().zoneReady);
  EXPECT_EQ(controller().lastSync(), stored.lastSync);
  // Memory alone would not show a lost state. The file is read back to prove that the save held
  // the stored values and not the empty ones from before the read.
  auto written = AtomicFile::read(controller().stateFile());
  ASSERT_TRUE(written);
  auto state = SyncLocalState::fromJson(Json::parse(*written));
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->zoneReady);
  EXPECT_EQ(state->lastSync, stored.lastSync);
}

// Only a missing file is no state: one that is there but can't be read
// survives the saves that follow.
TEST_F(SyncServiceTest, AStateFileThatCantBeReadIsKeptNotWrittenOver) {
  fs::create_directories(controller().folder());
  SyncLocalState stored;
  stored.zoneReady = true;
  stored.lastSync = Date{1'700'000'000};
  const std::string text = stored.toJson().dump();
  {
    // The file can't be read while this object lives, and the block keeps it so until the start's
    // read and the saves after it are over.
    UnreadableFile unreadable(controller().stateFile(), text);
    controller().start();  // reads nothing, then saves the settings it stamped
    ASSERT_TRUE(settleLanes({SyncService::stateLane}));
    EXPECT_FALSE(controller().state().zoneReady);
    ASSERT_TRUE(settleLanes({SyncService::stateLane}));
  }
  ::chmod((controller().stateFile().string() + ".unreadable").c_str(), 0600);
  // The old state must survive unchanged under the new name; the mode was restored above just so
  // that the test can read it.
  EXPECT_EQ(AtomicFile::read(controller().stateFile().string() + ".unreadable"), text);
  // A fresh state file has taken the old one's place, so saving went on.
  EXPECT_TRUE(AtomicFile::read(controller().stateFile()));
}

// A file from another computer that this disk refuses (here a name longer
// than the disk allows) is skipped: the person hears of it once, and this
// computer's captures still go out.
TEST_F(SyncServiceTest, AFileThisDiskRefusesIsToldOnceAndPublishingGoesOn) {
  // The name has 300 + 4 = 304 characters, over the 255 bytes that common Linux file systems allow
  // for one name.
  SyncedCapture far = putRemote(std::string(300, 'x') + ".png", "remote bytes");
  SyncedCapture near = putRemote("Near.png", "near bytes");
  addCapture("mine.png");
  startAndRead();
  QSignalSpy runs(&controller(), &SyncService::runFinished);
  turnOnWithFiles();
  controller().syncNow();
  ASSERT_TRUE(waitForRuns(runs, 1));
  // A file that can't be stored is not a failed run: no problem is reported and the one local
  // capture is published.
  EXPECT_EQ(controller().problem(), std::nullopt);
  EXPECT_EQ(controller().state().published.size(), 1u);
  for (const auto& [id, capture] : controller().state().published)
    EXPECT_TRUE(server.files.count("Pictrove/captures/" + id.string() + ".json"));
  // The file with the ordinary name arrives in the same run, so the refused one doesn't stop the
  // downloads of others.
  EXPECT_TRUE(controller().localFile(near));
  EXPECT_FALSE(controller().localFile(far));
  ASSERT_EQ(fixture.fakes.alerts.shown.size(), 1u);
  EXPECT_EQ(fixture.fakes.alerts.shown[0].first,
            "\u201cFrom the laptop\u201d from Laptop can't be saved on this computer.");
  EXPECT_EQ(fixture.fakes.alerts.shown[0].second,
            "Its file name is too long for this computer's disk. It stays on the sync server, and Pictrove tries "
            "again the next time it starts.");

  // The second run meets the refused file again. It must publish the new capture, making two,
  // without a second alert.
  addCapture("more.png");
  controller().syncNow();
  ASSERT_TRUE(waitForRuns(runs, 2));
  EXPECT_EQ(controller().state().published.size(), 2u);
  EXPECT_EQ(fixture.fakes.alerts.shown.size(), 1u);
  // A refused download must not leave a partial file behind.
  for (const auto& entry : fs::recursive_directory_iterator(controller().filesFolder()))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

// Downloads leave the disk room: they stop, and the person hears of it once.
TEST_F(SyncServiceTest, DownloadsStopShortOfFillingTheDiskAndSaySoOnce) {
  SmallDisk disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  // Set before the service is first made, so that its folders lie on the small disk.
  fixture.fakes.paths.dataFolder = disk.path() / "Pictrove";
  // Each file has 600,000 bytes. One fits into a mebibyte of 1,048,576 bytes, but both together,
  // 1,200,000, do not.
  SyncedCapture first = putRemote("First.png", std::string(600'000, 'a'));
  putRemote("Second.png", std::string(600'000, 'b'));
  startAndRead();
  QSignalSpy runs(&controller(), &SyncService::runFinished);
  turnOnWithFiles();
  controller().syncNow();
  ASSERT_TRUE(waitForRuns(runs, 1));
  EXPECT_EQ(controller().problem(), std::nullopt);
  EXPECT_EQ(controller().otherComputers().size(), 2u);
  // Adds 1 for each capture whose file is here. Both are known from their records, but one file
  // alone could be downloaded, and the test doesn't care which.
  std::size_t here = 0;
  for (const auto& capture : controller().otherComputers()) here += bool(controller().localFile(capture));
  EXPECT_EQ(here, 1u);
  ASSERT_EQ(fixture.fakes.alerts.shown.size(), 1u);
  EXPECT_EQ(fixture.fakes.alerts.shown[0].first, "Pictrove stopped downloading captures from other computers.");
  // Runs into the same lack of room again, where the count of alerts must stay at one.
  controller().syncNow();
  ASSERT_TRUE(waitForRuns(runs, 2));
  EXPECT_EQ(fixture.fakes.alerts.shown.size(), 1u);
  (void)first;
}

// A new server while a run is under way against the old one: the old run's
// answer is dropped, and the new server gets the settings and every capture.
TEST_F(SyncServiceTest, AServerChangedDuringARunGetsEverythingAndLaterRunsWork) {
  if (!WebDavPeer::installed(WebDavPeer::Kind::rclone)) GTEST_SKIP() << "rclone is not installed";
  // Two separate servers, so what lies in the second one's folder can only have been sent there
  // after the change.
  WebDavPeer first(WebDavPeer::Kind::rclone), second(WebDavPeer::Kind::rclone);
  useServer(first.address(), WebDavPeer::password);

  std::mutex mutex;
  std::condition_variable opened;
  bool gateClosed = false, blocked = false;
  SyncService::Services services = this->services();
  services.makeServer = [&](const WebDavAccount& account) {
    WebDavAccount login = account;
    // The stored account says "me", the name the password is filed under, while the peer has a
    // user name of its own. It is swapped here, just before connecting.
    login.user = WebDavPeer::user;
    auto forwarding = ForwardingServer::owning(std::make_unique<WebDavServer>(login));
    // The gate starts open, so the first run passes. Once closed it stops a run inside a write,
    // and the wait gives up the mutex so that the test can go on and open it again.
    forwarding->onWrite = [&](const std::string&, int) {
      std::unique_lock lock(mutex);
      if (!gateClosed) return;
      blocked = true;
      opened.wait(lock, [&] { return !gateClosed; });
    };
    return forwarding;
  };
  // Has to be assigned before any helper calls controller(), which would otherwise make a service
  // on the fake server.
  sync = fixture.makeSyncService(services);
  addCapture("one.png");
  addCapture("two.png");
  startAndRead();
  QSignalSpy runs(&controller(), &SyncService::runFinished);
  turnOn();
  controller().syncNow();
  ASSERT_TRUE(waitForRuns(runs, 1));
  ASSERT_EQ(controller().problem(), std::nullopt) << first.errors();

  {
    std::lock_guard lock(mutex);
    gateClosed = true;
  }
  addCapture("three.png");
  // The new capture gives this run something to write, and that write stops at the gate.
  controller().syncNow();
  ASSERT_TRUE(QTest::qWaitFor([&] { std::lock_guard lock(mutex); return blocked; }, 10000));
  // The outer optional tells whether the answer has come, the inner one whether it was a failure.
  // An answer of success is therefore a set value holding nothing.
  std::optional<std::optional<std::string>> kept;
  controller().setServer({second.address(), "me"}, WebDavPeer::password,
                         [&](std::optional<std::string> failure) { kept = failure; });
  // The gate is still closed here, so the new server must be accepted without waiting for the old
  // run to end.
  ASSERT_TRUE(QTest::qWaitFor([&] { return kept.has_value(); }, 10000));
  ASSERT_EQ(*kept, std::nullopt);
  {
    std::lock_guard lock(mutex);
    gateClosed = false;
  }
  opened.notify_all();
  // Two runs alone would be the first one and the one held at the gate, so a third is awaited for
  // the new server. Checking running() as well keeps the test from looking at a half-filled
  // folder.
  ASSERT_TRUE(QTest::qWaitFor([&] { return runs.count() >= 3 && !controller().running(); }, 20000));
  EXPECT_EQ(controller().problem(), std::nullopt);
  EXPECT_EQ(controller().state().published.size(), 3u);
  EXPECT_TRUE(fs::exists(second.served() / "Pictrove" / "settings.json"));
  std::size_t records = 0;
  // Two of these captures had already been published to the first server. Finding all three here
  // shows that the list of published captures was not carried over to the new one.
  for (const auto& entry : fs::directory_iterator(second.served() / "Pictrove" / "captures")) records += entry.is_regular_file();
  EXPECT_EQ(records, 3u);
}

// A locked keyring answers slowly: the windows keep answering meanwhile, and
// the run goes ahead once the password comes, or says there is none.
TEST_F(SyncServiceTest, TheWindowsKeepAnsweringWhileTheSecretStoreLooksUpThePassword) {
  GuiTicks ticks;
  std::atomic<int> lookups = 0, sawTicks = 0;
  // Called during a password lookup. The waiter reports whether the GUI thread kept ticking
  // meanwhile, which it can't do if the lookup runs on that thread.
  secrets.slowly = [&, waiter = ticks.waiter(10)] {
    ++lookups;
    if (waiter()) ++sawTicks;
  };
  QSignalSpy runs(&controller(), &SyncService::runFinished);
  startAndRead();
  turnOn();
  controller().syncNow();
  ASSERT_TRUE(waitForRuns(runs, 1));
  EXPECT_EQ(controller().problem(), std::nullopt);
  EXPECT_TRUE(server.files.count("Pictrove/settings.json"));

  // The finished signal may come before the service is idle, and a request made in between would
  // count as one during a run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().running(); }, 10000));
  secrets.passwords.clear();
  controller().syncNow();
  // Waits for the problem and not for runFinished: without a password no run takes place, and the
  // count of runs below stays at 1.
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller().problem().has_value(); }, 15000));
  EXPECT_NE(controller().problem()->find("isn't in the secret service"), std::string::npos) << *controller().problem();
  EXPECT_EQ(runs.count(), 1);
  // At least one lookup for each of the two requests.
  EXPECT_GE(lookups, 2);
  // Each lookup must have seen the ticks, the one that found no password included.
  EXPECT_EQ(sawTicks, lookups.load());
}

// Quitting never waits for a transfer, however slowly the server answers.
TEST_F(SyncServiceTest, QuittingEndsATransferUnderWayAtOnce) {
  BadAnswerServer stalling(BadAnswerServer::Fault::stalling);
  useServer(stalling.address(), "pw");
  SyncService::Services services = this->services();
  // A real WebDAV client instead of the fake, so that there is an actual transfer to cut off.
  services.makeServer = [](const WebDavAccount& account) { return std::make_unique<WebDavServer>(account); };
  sync = fixture.makeSyncService(services);
  startAndRead();
  turnOn();
  controller().syncNow();
  // A request has reached the server and the run is still going, so the service is destroyed in
  // the middle of a transfer and not before it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return stalling.requests() > 0 && controller().running(); }, 10000));
  QTest::qWait(300);
  auto before = std::chrono::steady_clock::now();
  // Destroying the service is what quitting does to it. The clock runs around this call alone, and
  // three seconds is the limit even though the server doesn't finish its answer.
  sync.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
}

TEST_F(SyncServiceTest, AnUnreadableStateFileIsMovedAsideAndReadsAsEmpty) {
  fs::create_directories(controller().folder());
  // Unlike the file that can't be read, this one reads well but ends in the middle of an array, so
  // it fails at parsing. Both end up under the same ".unreadable" name.
  std::ofstream(controller().stateFile()) << "{\"document\": {\"fields\": {}}, \"published\": [";
  startAndRead();
  EXPECT_TRUE(fs::exists(controller().stateFile().string() + ".unreadable"));
  EXPECT_TRUE(controller().state().remote.empty());
  EXPECT_FALSE(controller().state().zoneReady);
}

TEST_F(SyncServiceTest, SyncNowWithoutAServerBeeps) {
  // The constructor has stored a server, so it is taken out before the service is made.
  fixture.fakes.defaults.removeValue(SyncService::serverKey);
  startAndRead();
  turnOn();
  controller().syncNow();
  // One beep for one request: switching sync on without a server makes no sound of its own.
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(controller().status().kind, SyncStatus::Case::notInThisBuild);
}

}  // namespace
}  // namespace pictrove
