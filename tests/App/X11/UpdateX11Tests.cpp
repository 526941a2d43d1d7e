// The built application updating itself on a private session bus, from an
// HTTPS server on 127.0.0.1 that the test starts: the person checks from the
// tray menu and installs from the window; a new version that takes the bus
// name replaces the old one, a new version that exits at once is undone.
#include <signal.h>

#include "tests/App/X11/AppSession.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/UpdateServer.h"

namespace pictrove::x11test {
namespace {

class UpdateOnX11 : public AppOnX11 {
 protected:
  void SetUp() override {
    AppOnX11::SetUp();
    server = std::make_unique<UpdateServer>(serverFolder.path());
    installed = home / "apps" / "Pictrove";
  }
  void TearDown() override {
    AppOnX11::TearDown();
    if (newPid > 0) {
      ::kill(pid_t(newPid), SIGTERM);
      waitFor([&] { return ::kill(pid_t(newPid), 0) != 0; }, 5000ms);
    }
    server.reset();
  }

  // A copy of the build's bundle (its program without debug information)
  // with the version, feed and key given; or with `program` as application.
  void copyBundle(const fs::path& to, const std::string& version, const std::string& build,
                  const std::string& program = {}) {
    fs::create_directories(to.parent_path());
    fs::copy(PICTROVE_BUNDLE, to, fs::copy_options::recursive);
    fs::remove(to / "Pictrove");
    if (program.empty()) {
      ProgramRun r = runProgram("/usr/bin/objcopy", {"--strip-debug", std::string(PICTROVE_BUNDLE) + "/Pictrove",
                                                     (to / "Pictrove").string()});
      ASSERT_EQ(r.status, 0) << r.err;
    }
    makeBundle(to, version, build, server->address("feed.json"), server->publicKey(), program);
  }

  void serveUpdate(const fs::path& bundle) {
    std::int64_t length = server->pack(bundle, "next.tar.xz");
    Json feed{{"version", "1.1.0"},  {"build", "2"},
              {"archive", server->address("next.tar.xz")}, {"length", length},
              {"signature", server->sign("next.tar.xz")}, {"notes", "Sharper arrows."}};
    server->serve("feed.json", feed.dump());
  }

  QProcessEnvironment updateEnvironment() const {
    QProcessEnvironment env = environment();
    env.insert("SSL_CERT_FILE", QString::fromStdString(server->certificate().string()));
    return env;
  }

  // What's New stays shut: the tray icon is then our only window.
  void launchInstalled() {
    std::ofstream(home / ".config" / "pictrove" / "defaults.json")
        << R"({"preferences.v1": {"hasCompletedOnboarding": true}, "whatsNew.lastSeenVersion": "1.0.0"})";
    app = std::make_unique<QProcess>();
    app->setProcessEnvironment(updateEnvironment());
    app->setProcessChannelMode(QProcess::ForwardedChannels);
    app->start(QString::fromStdString((installed / "Pictrove").string()), {});
    ASSERT_TRUE(app->waitForStarted());
    ASSERT_TRUE(waitFor([] { return run("xdotool", {"search", "--class", "^Pictrove$"}).exitCode == 0; }, 10000ms));
    ASSERT_TRUE(waitFor([&] { return busOwner() == app->processId(); }));
  }

  // "Check for Updates…" from the tray menu, then "Install and Restart".
  void checkAndInstall() {
    ASSERT_NO_FATAL_FAILURE(chooseTrayItem(3));
    ToolRun found;
    ASSERT_TRUE(waitFor([&] {
      found = run("xdotool", {"search", "--onlyvisible", "--name", "^Software Update$"});
      return found.exitCode == 0;
    }, 30000ms)) << "no update window; the server was asked for: " << server->requests();
    QString window = QString::fromUtf8(found.output.trimmed().split('\n').front());
    xdotool({"windowactivate", "--sync", window});
    std::this_thread::sleep_for(300ms);
    press("Return");
  }

  TemporaryFolder serverFolder;
  std::unique_ptr<UpdateServer> server;
  fs::path installed;
  qint64 newPid = 0;
};

TEST_F(UpdateOnX11, TheNewVersionTakesTheBusNameAndTheOldFolderGoes) {
  ASSERT_NO_FATAL_FAILURE(copyBundle(installed, "1.0.0", "1"));
  fs::path next = home / "made" / "Pictrove";
  ASSERT_NO_FATAL_FAILURE(copyBundle(next, "1.1.0", "2"));
  ASSERT_NO_FATAL_FAILURE(serveUpdate(next));
  ASSERT_NO_FATAL_FAILURE(launchInstalled());
  qint64 old = app->processId();

  ASSERT_NO_FATAL_FAILURE(checkAndInstall());
  ASSERT_TRUE(app->waitForFinished(60000)) << "the old version is still running";
  EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app->exitCode(), 0);
  newPid = busOwner();
  ASSERT_GT(newPid, 0) << "nobody owns the bus name";
  EXPECT_NE(newPid, old);
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(newPid) + "/exe"), fs::canonical(installed / "Pictrove"));
  auto info = json::parse(slurp(installed / "Info.json"));
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)["CFBundleShortVersionString"], "1.1.0");
  EXPECT_EQ((*info)["CFBundleVersion"], "2");
  // The new version, starting, checks it could replace itself next time with
  // two folders of a moment beside it.
  waitFor([&] { return namesIn(installed.parent_path()).size() == 1; });
  EXPECT_EQ(namesIn(installed.parent_path()), std::vector<std::string>{"Pictrove"});
  EXPECT_TRUE(namesIn(home / "run" / "pictrove" / "Pictrove Updates").empty());
}

TEST_F(UpdateOnX11, ANewVersionThatExitsAtStartIsUndone) {
  ASSERT_NO_FATAL_FAILURE(copyBundle(installed, "1.0.0", "1"));
  fs::path next = home / "made" / "Pictrove";
  ASSERT_NO_FATAL_FAILURE(copyBundle(next, "1.1.0", "2", "#!/bin/sh\nexit 3\n"));
  ASSERT_NO_FATAL_FAILURE(serveUpdate(next));
  auto before = treeSnapshot(installed);
  ASSERT_NO_FATAL_FAILURE(launchInstalled());
  qint64 old = app->processId();

  ASSERT_NO_FATAL_FAILURE(checkAndInstall());
  // The archive was fetched, the failure window shows, and the running
  // version holds the name again.
  ASSERT_TRUE(waitFor([&] { return server->requests().find("next.tar.xz") != std::string::npos; }, 20000ms));
  std::this_thread::sleep_for(1000ms);
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Software Update$"); }, 40000ms)) << "no failure window";
  EXPECT_TRUE(waitFor([&] { return busOwner() == old; }, 10000ms));
  EXPECT_EQ(app->state(), QProcess::Running);
  EXPECT_EQ(treeSnapshot(installed), before);
  EXPECT_EQ(namesIn(installed.parent_path()), std::vector<std::string>{"Pictrove"});
  EXPECT_TRUE(namesIn(home / "run" / "pictrove" / "Pictrove Updates").empty());
}

// A first start on a fresh install: the welcome, never What's New, neither
// once the welcome is done nor at the next start; the running version is
// stored as seen, so only a later update shows its notes.
class FirstStartOnX11 : public AppOnX11 {
 protected:
  // Starts the build's application on whatever defaults file is there, none
  // at first, as a fresh install finds it.
  void start() {
    app = std::make_unique<QProcess>();
    app->setProcessEnvironment(environment());
    app->setProcessChannelMode(QProcess::ForwardedChannels);
    app->start(QString::fromStdString(PICTROVE_APP), {});
    ASSERT_TRUE(app->waitForStarted());
    waitUntilUp();
  }
};

TEST_F(FirstStartOnX11, AFreshInstallShowsTheWelcomeAndNeverWhatsNew) {
  ASSERT_FALSE(fs::exists(configFolder() / "defaults.json"));
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove$"); }, 10000ms)) << "no welcome";
  EXPECT_FALSE(visibleWindowNamed("^What's New$"));
  // Its default button finishes the welcome where the screen can be read.
  xdotool({"windowactivate", "--sync", windowId("^Pictrove$")});
  std::this_thread::sleep_for(300ms);
  press("Return");
  ASSERT_TRUE(waitFor([&] { return defaultsText().find("\"hasCompletedOnboarding\": true") != std::string::npos; },
                      10000ms))
      << defaultsText();
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(visibleWindowNamed("^What's New$"));
  auto stored = json::parse(defaultsText());
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["whatsNew.lastSeenVersion"], bundleVersion());
  quit();

  ASSERT_NO_FATAL_FAILURE(start());
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(visibleWindowNamed("^What's New$"));
  EXPECT_FALSE(visibleWindowNamed("^Pictrove$")) << "the welcome again";
  quit();
}

}  // namespace
}  // namespace pictrove::x11test
