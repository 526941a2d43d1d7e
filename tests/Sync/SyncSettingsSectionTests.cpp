// The sync section of the General tab over the application's controller.
#include <gtest/gtest.h>

#include <atomic>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "App/Settings/GeneralSettingsView.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/SettingsPageUses.h"
#include "tests/Support/GuiTicks.h"

namespace pictrove {
namespace {

// Drives the sync section of a GeneralSettingsView through its widgets, found by object name, and
// checks the outcome in the controller's SyncService and in the fixture's stored defaults and
// secret store. The view is built on first use, so a test must prepare the fixture before its
// first find(), status() or general(). Answers from the secret store arrive later, so tests settle
// the secrets lane before reading what opening or a save led to.
struct SectionFixture : ::testing::Test {
  ModelFixture fixture;
  // Declared after the fixture so that it is destroyed first, while the model behind its uses and
  // hooks still exists.
  std::unique_ptr<GeneralSettingsView> view;

  GeneralSettingsView& general() {
    if (!view)
      view = std::make_unique<GeneralSettingsView>(generalUses(fixture.model()), generalHooks(fixture.model()));
    return *view;
  }
  template <class W>
  W* find(const char* name) {
    // The name and the widget type must both match exactly, since findChild gives null otherwise
    // and the callers use the result directly.
    return general().findChild<W*>(QString::fromLatin1(name));
  }
  QString status() { return find<QLabel>("syncStatus")->text(); }
  // Clicks Save Server and waits for the secret store's answer.
  void saveServer() {
    find<QPushButton>("syncSaveServer")->click();
    ASSERT_TRUE(settleLanes({SyncService::secretsLane}));
  }
};

TEST_F(SectionFixture, OffShowsOnlyTheSwitchAndTheStatus) {
  EXPECT_FALSE(find<QCheckBox>("syncEnabled")->isChecked());
  // No test here shows the view, so isVisible() would tell nothing. isVisibleTo() asks whether the
  // widget would appear if the view did, which also covers a hidden parent.
  EXPECT_TRUE(find<QCheckBox>("syncSettings")->isHidden() || !find<QCheckBox>("syncSettings")->isVisibleTo(&general()));
  EXPECT_EQ(status(), "Off");
  EXPECT_FALSE(find<QPushButton>("syncNow")->isVisibleTo(&general()));
}

TEST_F(SectionFixture, TheSwitchesWriteTheControllersChoicesAndFollowThem) {
  find<QCheckBox>("syncEnabled")->setChecked(true);
  SyncService& sync = fixture.model().sync();
  EXPECT_TRUE(sync.preferences().enabled);
  // Loaded afresh from the stored defaults, which proves the choice was written and not just held
  // by the service.
  EXPECT_EQ(SyncPreferences::load(fixture.defaults).enabled, true);
  EXPECT_EQ(status(), "Enter the sync server's address, user name and password to sync.");

  auto* files = find<QCheckBox>("syncHistoryFiles");
  auto* cap = find<QComboBox>("syncFilesCap");
  EXPECT_FALSE(cap->isEnabled());
  files->setChecked(true);
  EXPECT_TRUE(cap->isEnabled());
  find<QCheckBox>("syncHistoryList")->setChecked(false);
  // The cap needs both the list and the files switched on, so turning off the list disables it
  // although the files box stays checked.
  EXPECT_FALSE(files->isEnabled());
  EXPECT_TRUE(files->isChecked());  // kept, only disabled
  EXPECT_FALSE(cap->isEnabled());
}

TEST_F(SectionFixture, AServerIsKeptWithItsPasswordOnlyInTheSecretStore) {
  find<QLineEdit>("syncAddress")->setText("https://dav.example/remote/");
  find<QLineEdit>("syncUser")->setText("me");
  find<QLineEdit>("syncPassword")->setText("hunter2-secret");
  saveServer();
  EXPECT_TRUE(find<QLineEdit>("syncPassword")->text().isEmpty());
  EXPECT_TRUE(fixture.model().sync().hasServer());
  EXPECT_EQ(fixture.secrets.passwords.size(), 1u);
  // Searches the dumped text of every stored value, so the password would be found under any key
  // and at any depth.
  for (const auto& [key, value] : fixture.defaults.values())
    EXPECT_EQ(value.dump().find("hunter2-secret"), std::string::npos) << key;

  // Plain http, credentials inside the address, a foreign scheme and no scheme at all.
  const char* refused[] = {"http://dav.example/", "https://me:pw@dav.example/", "ftp://dav.example/", "dav.example"};
  for (const char* address : refused) {
    find<QLineEdit>("syncAddress")->setText(QString::fromLatin1(address));
    saveServer();
    EXPECT_FALSE(find<QLabel>("syncServerMessage")->text().isEmpty()) << address;
  }
  // The refused addresses have left the server from the first save in place.
  EXPECT_EQ(fixture.model().sync().server()->address, "https://dav.example/remote/");
}

TEST_F(SectionFixture, WithoutASecretServiceTheSectionSaysSoAndKeepsNothing) {
  // Must be set before general(), because opening the section already asks the store.
  fixture.secrets.missing = "No secret service (such as GNOME Keyring or KWallet) is running.";
  general();
  ASSERT_TRUE(settleLanes({SyncService::secretsLane}));
  EXPECT_EQ(find<QLabel>("syncServerMessage")->text().toStdString(), *fixture.secrets.missing);
  find<QLineEdit>("syncAddress")->setText("https://dav.example/");
  find<QLineEdit>("syncUser")->setText("me");
  find<QLineEdit>("syncPassword")->setText("pw");
  saveServer();
  EXPECT_FALSE(fixture.model().sync().hasServer());
  EXPECT_TRUE(fixture.secrets.passwords.empty());
}

// A locked keyring answers slowly: the windows keep answering while the
// section asks whether a secret service runs and while the server is saved.
TEST_F(SectionFixture, TheWindowsKeepAnsweringWhileTheSecretStoreSavesThePassword) {
  GuiTicks ticks;
  std::atomic<int> calls = 0, sawTicks = 0;
  // The waiter is made once, here on the test's thread; the body runs whenever the store is
  // called.
  fixture.secrets.slowly = [&, waiter = ticks.waiter(5)] {
    ++calls;
    if (waiter()) ++sawTicks;
  };
  find<QLineEdit>("syncAddress")->setText("https://dav.example/");
  find<QLineEdit>("syncUser")->setText("me");
  find<QLineEdit>("syncPassword")->setText("slow-secret");
  find<QPushButton>("syncSaveServer")->click();
  // Checked before the lane is settled, while the save is still under way.
  EXPECT_FALSE(find<QPushButton>("syncSaveServer")->isEnabled()) << "one save at a time";
  EXPECT_FALSE(fixture.model().sync().hasServer()) << "kept once the password is";
  ASSERT_TRUE(settleLanes({SyncService::secretsLane}));
  EXPECT_TRUE(find<QPushButton>("syncSaveServer")->isEnabled());
  EXPECT_TRUE(fixture.model().sync().hasServer());
  EXPECT_EQ(fixture.secrets.passwords.size(), 1u);
  EXPECT_GE(calls, 2);  // the question at opening, the save
  EXPECT_EQ(sawTicks, calls.load());
}

}  // namespace
}  // namespace pictrove
