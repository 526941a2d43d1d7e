// The application's updater: when updates are offered at all, the person's
// two-step check, a new version that never starts, and the Updates section's
// texts.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "App/Settings/UpdatesSettingsSection.h"
#include "App/Shell/AppUpdater.h"
#include "tests/App/AppTestSupport.h"
#include "tests/Support/UpdateServer.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

struct RecordingDriver final : UpdateUserDriver {
  std::vector<std::string> found, upToDate, failed;
  bool installs = false;
  void showFound(const UpdateFeed& feed, const std::string&, std::function<void()> install) override {
    found.push_back(feed.version);
    if (installs) install();
  }
  void showUpToDate(const std::string& current) override { upToDate.push_back(current); }
  void showFailed(const std::string& sentence) override { failed.push_back(sentence); }
  // Sums all three outcomes, so a test that expects one window also fails if a second one of
  // another kind turns up.
  std::size_t shown() const { return found.size() + upToDate.size() + failed.size(); }
};

// Runs the Qt event loop on the test's own thread until the condition holds or the limit passes. A
// condition that is already true returns without processing a single event. The condition is
// evaluated at least twice, so it must be repeatable.
bool settleUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!condition() && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Asked once more, so a condition that came true during the last pass still counts when the time
  // is up.
  return condition();
}

// Holds one updater at a time, along with the driver it made and the beeps it asked for. `beeps`
// adds up over a whole test, so a test with several updaters compares it with an earlier reading.
class Updater : public ::testing::Test {
 protected:
  // An updater for `bundle` whose windows the test reads.
  AppUpdater& updater(const fs::path& bundle) {
    // Assigning here destroys the previous updater, so a reference returned earlier is dead after
    // the next call. `driver` stays null until the updater runs this factory, which lets a test
    // see whether a driver was ever wanted.
    made = std::make_unique<AppUpdater>(f.model().updaterUses(), bundle, [this](const fs::path&) {
      auto d = std::make_unique<RecordingDriver>();
      driver = d.get();
      return d;
    });
    made->beep = [this] { ++beeps; };
    return *made;
  }

  // Declared before `made`, and so destroyed after it: the updater is built from this fixture's
  // model.
  ModelFixture f;
  std::unique_ptr<AppUpdater> made;
  // Not owned: the updater receives the `unique_ptr`, and this only looks into it.
  RecordingDriver* driver = nullptr;
  int beeps = 0;
};

TEST_F(Updater, WithoutAFeedAndAValidKeyNothingIsOfferedAndTheCheckBeeps) {
  // 32 bytes is the length that passes, as the next test's start without an error shows; the
  // 31-byte case below is one short.
  const std::string key = Base64::encode(std::string(32, 'k'));
  struct Case {
    const char* what;
    std::optional<Json> info;  // none: no Info.json
  } cases[] = {
      {"no Info.json", std::nullopt},
      {"the build's empty defaults", Json{{"PictroveUpdateFeed", ""}, {"PictroveUpdatePublicKey", ""}}},
      {"a key with a trailing newline", Json{{"PictroveUpdateFeed", "https://updates.example/feed.json"},
                                             {"PictroveUpdatePublicKey", key + "\n"}}},
      {"a key of 31 bytes", Json{{"PictroveUpdateFeed", "https://updates.example/feed.json"},
                                 {"PictroveUpdatePublicKey", Base64::encode(std::string(31, 'k'))}}},
      {"a key but no feed", Json{{"PictroveUpdatePublicKey", key}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path bundle = f.folder.path() / "bundle";
    // Clears the previous case's Info.json, so each case sees only its own keys.
    fs::remove_all(bundle);
    fs::create_directories(bundle);
    if (c.info) {
      Json info = *c.info;
      info["CFBundleIdentifier"] = "dev.lumvik.pictrove";
      info["CFBundleShortVersionString"] = "1.0.0";
      info["CFBundleVersion"] = "1";
      std::ofstream(bundle / "Info.json") << info.dump();
    }
    AppUpdater& u = updater(bundle);
    u.start();
    // A second start must change nothing: the same error is still expected below.
    u.start();
    SibraUpdater& s = u.updater();
    EXPECT_EQ(s.startupError(), "Updates aren't set up in this build.");
    EXPECT_FALSE(s.canCheckForUpdates());
    // Without a usable setup, turning automatic checks on has to leave them off.
    s.setAutomaticallyChecks(true);
    EXPECT_FALSE(s.automaticallyChecksForUpdates());
    int before = beeps;
    u.checkForUpdates();
    EXPECT_EQ(beeps, before + 1);
    EXPECT_FALSE(u.userCheckPending());
    // The refused check ends in a beep alone; no driver was even created.
    EXPECT_EQ(driver, nullptr);
  }
}

TEST_F(Updater, ThePersonsCheckShowsItsWindowEvenWhenTheInformationCheckFailed) {
  fs::path bundle = f.folder.path() / "apps" / "Pictrove";
  // Nothing listens on port 1: every check fails at once.
  makeBundle(bundle, "1.0.0", "1", "https://127.0.0.1:1/feed.json", Base64::encode(std::string(32, 'k')), "#!/bin/sh\n");
  AppUpdater& u = updater(bundle);
  int changes = 0;
  QObject::connect(&u.updater(), &SibraUpdater::changed, [&] { ++changes; });
  u.start();
  ASSERT_EQ(u.updater().startupError(), std::nullopt);
  ASSERT_TRUE(u.updater().canCheckForUpdates());
  EXPECT_EQ(u.updater().feedHost(), "127.0.0.1");
  EXPECT_GT(changes, 0);

  u.checkForUpdates();
  EXPECT_TRUE(u.userCheckPending());
  EXPECT_FALSE(u.updater().canCheckForUpdates());  // one check at a time
  ASSERT_TRUE(settleUntil([&] { return driver->shown() == 1; }));
  EXPECT_EQ(driver->failed, std::vector<std::string>{"The update server couldn't be reached. Try again later."});
  EXPECT_FALSE(u.userCheckPending());
  // The failure window may come before the updater is free again, so this waits separately;
  // otherwise the next check could be refused and prove nothing.
  ASSERT_TRUE(settleUntil([&] { return u.updater().canCheckForUpdates(); }));

  // An information check of its own shows nothing.
  u.updater().checkForUpdateInformation();
  ASSERT_TRUE(settleUntil([&] { return u.updater().canCheckForUpdates(); }));
  // `settleUntil` stops as soon as its condition holds, so one more pass lets a late window show
  // up before the count. It must still be 1, from the person's own check.
  QCoreApplication::processEvents();
  EXPECT_EQ(driver->shown(), 1u);
  // Unanswered checks are not checks.
  EXPECT_EQ(u.updater().lastUpdateCheckDate(), std::nullopt);
}

TEST_F(Updater, ANewVersionThatNeverStartsIsSwappedBackAndTheShortcutsReturn) {
  TemporaryFolder serverFolder;
  UpdateServer server(serverFolder.path());
  // Hides the fixture's member of the same name inside this test; `updater()` still uses the
  // member.
  fs::path made = f.folder.path() / "made";
  // The new version's program exits with 3 straight away, which is what makes the start fail after
  // a correctly signed download.
  makeBundle(made, "1.1.0", "2", "https://example.invalid/feed.json", server.publicKey(), "#!/bin/sh\nexit 3\n");
  std::int64_t length = server.pack(made, "broken.tar.xz");
  Json feed{{"version", "1.1.0"}, {"build", "2"}, {"archive", server.address("broken.tar.xz")},
            {"length", length}, {"signature", server.sign("broken.tar.xz")}, {"notes", "Broken on purpose."}};
  server.serve("feed.json", feed.dump());

  fs::path bundle = f.folder.path() / "apps" / "Pictrove";
  // The installed version carries the server's public key, so the archive's signature passes and
  // the failure comes from the start, not from the check before it.
  makeBundle(bundle, "1.0.0", "1", server.address("feed.json"), server.publicKey(), "#!/bin/sh\necho old\n");
  auto before = treeSnapshot(bundle);
  std::string certificate = server.certificate().string(), run = (f.folder.path() / "run").string();
  // The updater sees just these two variables: the certificate that lets it accept the test
  // server, and a runtime folder inside the test's own, where the leftovers are looked for at the
  // end. Every other name reads as unset.
  f.paths.environment = [certificate, run](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "SSL_CERT_FILE") return certificate;
    if (std::string_view(name) == "XDG_RUNTIME_DIR") return run;
    return std::nullopt;
  };
  f.model().registerHotkeys();
  std::size_t grabbed = f.hotkeys.registered.size();
  // With no shortcuts to begin with, the later zero would prove nothing.
  ASSERT_GT(grabbed, 0u);

  AppUpdater& u = updater(bundle);
  int released = 0, reclaimed = 0;
  // Starts at the full count, so a zero can only come from the callback having run with the
  // shortcuts already released.
  std::size_t grabbedWhileStarting = grabbed;
  u.releaseInstance = [&] {
    ++released;
    grabbedWhileStarting = f.hotkeys.registered.size();
  };
  u.reclaimInstance = [&] { ++reclaimed; };
  u.start();
  // `driver` is set by now because `start()` has run the factory. The flag must be on before the
  // check, since `showFound` reads it when the version is found.
  driver->installs = true;
  u.checkForUpdates();
  ASSERT_TRUE(settleUntil([&] { return !driver->failed.empty(); }));
  EXPECT_EQ(driver->found, std::vector<std::string>{"1.1.0"});
  // The server answered: that was a check.
  ASSERT_TRUE(u.updater().lastUpdateCheckDate());
  // The time comes from the fixture's clock, so it can be compared exactly.
  EXPECT_EQ(u.updater().lastUpdateCheckDate()->secondsSince1970, f.now.secondsSince1970);
  EXPECT_EQ(driver->failed,
            std::vector<std::string>{"The new version of Pictrove didn't start, so this version stays installed."});
  EXPECT_EQ(released, 1);
  EXPECT_EQ(grabbedWhileStarting, 0u);
  EXPECT_EQ(reclaimed, 1);
  EXPECT_EQ(f.hotkeys.registered.size(), grabbed);
  EXPECT_EQ(treeSnapshot(bundle), before);
  // Neither the failed version nor a set-aside copy may stay beside the application.
  EXPECT_EQ(namesIn(bundle.parent_path()), std::vector<std::string>{"Pictrove"});
  EXPECT_TRUE(namesIn(f.folder.path() / "run" / "pictrove" / "Pictrove Updates").empty());
}

TEST(UpdatesSettings, VersionAndFooterTexts) {
  EXPECT_EQ(UpdatesSettings::version("1.2.0", "34"), "1.2.0 (34)");
  EXPECT_EQ(UpdatesSettings::version("1.2.0", std::nullopt), "1.2.0 (?)");
  EXPECT_EQ(UpdatesSettings::version(std::nullopt, std::nullopt), "? (?)");

  Date now{1781234567};
  struct Case {
    std::optional<std::string> error;
    std::optional<Date> last;
    std::string footer;
  } cases[] = {
      {"Updates aren't set up in this build.", now, "Updates aren't set up in this build."},
      {std::nullopt, std::nullopt,
       "Not checked yet. Checking asks updates.example for the newest version; nothing about you or your captures is "
       "sent."},
      {std::nullopt, now.adding(-3 * 3600),
       "Last checked 3 hours ago. Checking asks updates.example for the newest version; nothing about you or your "
       "captures is sent."},
  };
  // The error wins even when there is a last check, as the first case has both. `now` is fixed, so
  // three times 3600 seconds earlier reads as "3 hours ago".
  for (const Case& c : cases) EXPECT_EQ(UpdatesSettings::footer(c.error, c.last, "updates.example", now), c.footer);
}

}  // namespace
}  // namespace pictrove
