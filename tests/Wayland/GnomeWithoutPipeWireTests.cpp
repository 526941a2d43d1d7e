// A headless GNOME Shell whose PipeWire the test stops (a desktop of its
// own, since nothing shares a screen after that): GNOME's portal never
// answers a share then, and a recording asked for must say why instead of
// waiting for good (tests/Wayland/desktop-session -d gnome). Labelled wayland.
#include <signal.h>

#include <QElapsedTimer>

#include "tests/Wayland/WaylandSession.h"

namespace pictrove::waylandtest {
namespace {

class GnomeWithoutPipeWire : public AppOnWayland {
 protected:
  void SetUp() override {
    AppOnWayland::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(desktop(), "GNOME");
  }

  // Ends this desktop session's PipeWire daemon and waits until it is gone.
  static void stopPipeWire() {
    ToolRun found = run("pidof", {"-s", "pipewire"});
    bool ok = false;
    const pid_t pid = found.output.trimmed().toInt(&ok);
    ASSERT_TRUE(ok && pid > 1) << "no PipeWire in this session";
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitFor([] { return run("pidof", {"pipewire"}).exitCode != 0; }, 5000ms)) << "PipeWire stays";
  }
};

// An agent's clip asked for with PipeWire stopped: the start fails with the
// sentence why within 10 s of the person's allowing it, with no file.
TEST_F(GnomeWithoutPipeWire, ARecordingAskedForFailsItsStartWithinTenSeconds) {
  const std::string seeded = qEnvironmentVariable("DESKTOP_SCREENCAST_TOKEN").toStdString();
  ASSERT_FALSE(seeded.empty()) << "the desktop session seeds a ScreenCast token";
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"("}, "agents.v1": {"enabled": true, "commandLine": true, "mcp": false}, "screenCastRestoreToken": {")" +
             outputs()[0].toStdString() + R"(": ")" + seeded + R"("}})");
  ASSERT_NO_FATAL_FAILURE(stopPipeWire());
  // Mutter's pointer rides a screen stream, which went with PipeWire: keys only.
  ASSERT_NO_FATAL_FAILURE(input.start({}));
  std::unique_ptr<QProcess> tool = startAllowed({"record", "3", "--json"});
  ASSERT_TRUE(tool);
  QElapsedTimer clock;
  clock.start();
  AgentAnswer answer = answerOf(*tool);
  ASSERT_TRUE(answer.answered) << "no answer: " << errors();
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_NE(answer.exitCode, 0) << answer.out;
  EXPECT_NE((answer.out + answer.err).find("PipeWire isn't running"), std::string::npos) << answer.out << answer.err;
  // With the next step to take.
  EXPECT_NE((answer.out + answer.err).find("systemctl --user start pipewire"), std::string::npos)
      << answer.out << answer.err;
  std::error_code error;
  EXPECT_TRUE(!fs::exists(saveFolder, error) || fs::is_empty(saveFolder, error));
}

}  // namespace
}  // namespace pictrove::waylandtest
