// The window of other computers' captures over the sync controller: groups,
// rows and their buttons, the empty state and the footer as sync changes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <condition_variable>
#include <mutex>

#include "App/Sync/OtherComputersWindow.h"
#include "App/Sync/SyncService.h"
#include "Platform/Fake/FakeSecretStore.h"
#include "Platform/Fake/FakeSyncServer.h"
#include "tests/App/AppTestSupport.h"
#include "tests/Sync/SyncServiceFixture.h"
#include "tests/Support/Lanes.h"
#include "tests/Sync/ForwardingServer.h"
#include "tests/Sync/OtherComputersState.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Drives the window that lists other computers' captures through a real SyncService, with a fake
// server, fake secrets and callbacks that only record what they are given. One test starts from a
// state file written beforehand and checks groups, rows and buttons; the other starts with nothing
// and follows the empty page and footer while sync is switched on, runs and is held in the middle
// of a write. Widgets are found by object name, so those names are part of what the tests rely on.
struct OtherComputersWindowTest : ::testing::Test {
  OtherComputersWindowTest() {
    // The account is the user, "@" and the address, so it has to change together with the two
    // values stored in `server` below.
    secrets.passwords[{"dev.lumvik.pictrove.sync", "me@https://dav.example/"}] = "pw";
    Json server = Json::object();
    server["address"] = "https://dav.example/";
    server["user"] = "me";
    fixture.fakes.defaults.setValue(SyncService::serverKey, server);
    SyncService::Services services;
    // A new wrapper for each call, but all pass on to the one `fake`, so what one run wrote is
    // there for the next.
    services.makeServer = [this](const WebDavAccount&) { return std::make_unique<ForwardingServer>(fake); };
    // The deleter does nothing because `secrets` is a member of the fixture, not a heap object.
    services.secrets = std::shared_ptr<SecretStore>(&secrets, [](SecretStore*) {});
    services.computerName = [] { return "Here"; };
    services.open = [this](const fs::path& f) { opened.push_back(f); };
    services.reveal = [this](const fs::path& f) { revealed.push_back(f); };
    services.beep = [] {};
    sync = fixture.makeSyncService(services);
  }
  // The run under way uses the test's server: it ends before the server goes.
  ~OtherComputersWindowTest() override {
    // Reset by hand, since members go only after this body and stopAll would otherwise run with
    // the service still alive.
    sync.reset();
    Background::stopAll(std::chrono::seconds(10));
  }

  void switchSync(bool on) {
    SyncPreferences p = sync->preferences();
    p.enabled = on;
    sync->setPreferences(p);
  }

  // Shows the window on every call, so even a lookup through `find` brings it up.
  OtherComputersWindow& window() {
    sync->showWindow();
    return *sync->window();
  }
  template <class W>
  W* find(const char* name) {
    return window().findChild<W*>(QString::fromLatin1(name));
  }
  bool showsEmptyState() {
    auto* stack = window().findChild<QStackedWidget*>();
    return stack->currentWidget()->objectName() == QLatin1String("otherComputersEmpty");
  }

  SyncServiceFixture fixture;
  FakeSecretStore secrets;
  FakeSyncServer fake;
  std::vector<fs::path> opened, revealed;
  // Declared last, as it holds pointers and references to the members above.
  std::unique_ptr<SyncService> sync;
};

TEST_F(OtherComputersWindowTest, CapturesGroupByComputerAndOnlyFilesHereHaveButtons) {
  // Has to come before `start`, so that the state file is on disk when the service starts.
  OtherComputersState state(sync->folder(), fixture.fakes.now);
  sync->start();
  ASSERT_TRUE(settleLanes({SyncService::stateLane}));
  QStringList computers;
  for (QLabel* heading : window().findChildren<QLabel*>(QStringLiteral("computer"))) computers << heading->text();
  EXPECT_EQ(computers, QStringList({"Desk", "Laptop"}));
  QList<QWidget*> rows = window().findChildren<QWidget*>(QStringLiteral("otherComputerRow"));
  // By age alone, Login page (3600 s) would precede Bug repro (7200 s); grouping puts it last. The
  // assert also guards the indexing of `rows` below.
  ASSERT_EQ(rows.size(), 3);
  // Each group newest first: Desk's whiteboard and recording, then Laptop's page.
  const std::vector<const SyncedCapture*> order{&state.whiteboard, &state.bugRepro, &state.loginPage};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(order[std::size_t(i)]->name);
    QWidget* row = rows[i];
    EXPECT_EQ(row->property("captureId").toString().toStdString(), order[std::size_t(i)]->id.string());
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("name"))->text().toStdString(), order[std::size_t(i)]->name);
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("kind"))->property("symbol").toString(),
              order[std::size_t(i)]->kind == CaptureKind::recording ? "film" : "photo");
    // Only the end is compared, for Whiteboard ", 2880 × 1800"; the text before it is left open.
    EXPECT_TRUE(row->findChild<QLabel*>(QStringLiteral("detail"))->text().endsWith(
        QStringLiteral(", %1 \u00d7 %2").arg(order[std::size_t(i)]->pixelWidth).arg(order[std::size_t(i)]->pixelHeight)));
  }
  // Shows the computer's name, "Desk", not its device id, "D".
  EXPECT_EQ(rows[1]->findChild<QLabel*>(QStringLiteral("fileOn"))->text(), "File on Desk");
  EXPECT_EQ(rows[2]->findChild<QLabel*>(QStringLiteral("fileOn"))->text(), "File on Laptop");
  EXPECT_EQ(rows[1]->findChild<QPushButton*>(QStringLiteral("open")), nullptr);

  QWidget* here = rows[0];
  EXPECT_EQ(here->findChild<QLabel*>(QStringLiteral("fileOn")), nullptr);
  here->findChild<QPushButton*>(QStringLiteral("open"))->click();
  here->findChild<QPushButton*>(QStringLiteral("copy"))->click();
  auto* reveal = here->findChild<QToolButton*>(QStringLiteral("reveal"));
  EXPECT_EQ(reveal->toolTip(), "Show in Folder");
  reveal->click();
  // Comparing whole lists also shows that each callback ran just once and that Copy opened
  // nothing.
  EXPECT_EQ(opened, std::vector<fs::path>{state.whiteboardFile});
  EXPECT_EQ(revealed, std::vector<fs::path>{state.whiteboardFile});
  EXPECT_EQ(fixture.fakes.clipboard.file, state.whiteboardFile);

  // One window, brought forward again.
  OtherComputersWindow* first = &window();
  EXPECT_EQ(&window(), first);
  EXPECT_EQ(window().windowTitle(), "Captures on Other Computers");
}

TEST_F(OtherComputersWindowTest, TheEmptyStateAndTheFooterFollowSync) {
  sync->start();
  ASSERT_TRUE(settleLanes({SyncService::stateLane}));
  ASSERT_TRUE(showsEmptyState());
  EXPECT_EQ(find<QLabel>("emptyTitle")->text(), "No captures from other computers");
  EXPECT_EQ(find<QLabel>("emptyDescription")->text(),
            "Turn on sync and History list in Settings, General, on this computer and your other computers.");
  // Server and password are already set up here, so it is the `enabled` preference that makes this
  // "Off".
  EXPECT_EQ(find<QLabel>("syncStatus")->text(), "Off");
  EXPECT_FALSE(find<QPushButton>("syncNow")->isEnabled());

  // Made before sync is switched on, so a run started by the switch itself would be counted too.
  QSignalSpy runs(sync.get(), &SyncService::runFinished);
  switchSync(true);
  EXPECT_EQ(find<QLabel>("emptyDescription")->text(),
            "Captures you take on your other computers show up here after they sync.");
  EXPECT_TRUE(find<QPushButton>("syncNow")->isEnabled());
  find<QPushButton>("syncNow")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return runs.count() >= 1; }, 10000));
  EXPECT_TRUE(find<QLabel>("syncStatus")->text().startsWith("Synced")) << find<QLabel>("syncStatus")->text().toStdString();

  // While a run is under way: Syncing…, and no second Sync Now.
  std::mutex mutex;
  std::condition_variable released;
  bool go = false, blocked = false;
  // Blocks its caller until `go` is set, so it must run off the test's thread. Waiting gives up
  // the mutex, which lets the test read `blocked`. Once set, `go` stays true and later writes pass
  // straight through.
  fake.beforeWrite = [&](const std::string&) {
    std::unique_lock lock(mutex);
    blocked = true;
    released.wait(lock, [&] { return go; });
  };
  // The run is held only if it writes, so it needs something new to send.
  fixture.change([](CapturePreferences& p) { p.historyLimit = 42; });  // a setting to send
  find<QPushButton>("syncNow")->click();
  // Polls instead of waiting on the condition variable, to keep this thread's event loop going.
  ASSERT_TRUE(QTest::qWaitFor([&] { std::lock_guard lock(mutex); return blocked; }, 10000));
  // No race here: the held write can't finish before `go` is set.
  EXPECT_EQ(find<QLabel>("syncStatus")->text(), "Syncing\u2026");
  EXPECT_FALSE(find<QPushButton>("syncNow")->isEnabled());
  {
    std::lock_guard lock(mutex);
    go = true;
  }
  released.notify_all();
  // The count may have reached 2 earlier, as the first wait accepts one run or more, so `running`
  // is checked as well.
  ASSERT_TRUE(QTest::qWaitFor([&] { return runs.count() >= 2 && !sync->running(); }, 10000));
  EXPECT_TRUE(find<QPushButton>("syncNow")->isEnabled());

  // The settings button asks for the General tab, where sync is.
  find<QPushButton>("syncSettings")->click();
  EXPECT_EQ(fixture.settingsShown, std::vector<SettingsTab>{SettingsTab::general});
}

}  // namespace
}  // namespace pictrove
