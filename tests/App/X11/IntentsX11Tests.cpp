// The intents through the session bus, as any of the person's programs and
// the launcher's actions call them: the built application, started by the
// bus for the first call.
#include <signal.h>

#include <fstream>

#include "tests/App/X11/AppSession.h"
#include "tests/Support/PrivateBus.h"

namespace pictrove::x11test {
namespace {

struct Call {
  // Stays at -1 when a program runs out of time, so a timeout can't pass for exit code 0.
  int exitCode = -1;
  QString output;  // standard output and error together
};

class IntentsOnX11 : public AppOnX11 {
 protected:
  // Leaves Pictrove unstarted: the base fixture comes first, then the preferences, then the bus,
  // because a call over that bus may start the application, which needs its settings by then.
  void SetUp() override {
    AppOnX11::SetUp();
    // The stream is a temporary, so the file is written and closed when this statement ends,
    // before the bus exists.
    std::ofstream(home / ".config" / "pictrove" / "defaults.json")
        << R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               R"("}})";
    // The bus starts the application with its own environment: the test's.
    std::vector<std::string> entries;
    // Qt gives each variable as one "NAME=value" string, for example "LANG=C".
    for (const QString& entry : environment().toStringList()) entries.push_back(entry.toStdString());
    bus = std::make_unique<PrivateBus>(home / "bus", entries, fs::path(PICTROVE_SHARE) / "dbus-1" / "services");
    ASSERT_FALSE(bus->address().empty());
    // Set after the address is known to be filled in; TearDown takes an unset address as a sign
    // that SetUp stopped before there was a bus to ask.
    busAddress = QString::fromStdString(bus->address());
  }

  // Finds the application by asking the bus for its process, since one that the bus started is no
  // child of the test. The bus has to outlive that wait, because applicationPid asks over it.
  void TearDown() override {
    if (!busAddress) return;
    if (auto pid = applicationPid()) {
      ::kill(*pid, SIGTERM);
      // The end is seen when the name loses its owner on the bus, for which the application gets
      // 10 s.
      EXPECT_TRUE(waitFor([this] { return !applicationPid(); }, 10000ms)) << "Pictrove didn't quit";
    }
    // Set just where the test itself started the application as a QProcess; one started by the bus
    // leaves it null.
    if (app) app->waitForFinished(5000);
    app.reset();
    bus.reset();
  }

  // Runs a program to its end and blocks meanwhile, so a test that has to press keys during a call
  // starts its own QProcess instead. On a timeout the program is killed and the default Call comes
  // back, with exit code -1 and no output.
  Call program(const QString& name, const QStringList& arguments, int timeoutMs = 30000) {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(name, arguments);
    Call call;
    if (!process.waitForFinished(timeoutMs)) {
      process.kill();
      process.waitForFinished();
      return call;
    }
    call.exitCode = process.exitCode();
    // Trimmed, so that a reply compares equal to "()" without the newline gdbus prints.
    call.output = QString::fromUtf8(process.readAll()).trimmed();
    return call;
  }

  // The method needs its interface in front, and the arguments are in GVariant's text form, such
  // as "false" for a boolean.
  Call gdbus(const QString& method, const QStringList& arguments = {}) {
    return program("gdbus", QStringList{"call", "--address", *busAddress, "--dest", "dev.lumvik.Pictrove",
                                        "--object-path", "/dev/lumvik/Pictrove", "--method", method} + arguments);
  }

  // Asks the bus itself who owns the name, rather than calling the name, so the question doesn't
  // start Pictrove. With no owner the bus answers with an error, gdbus exits non-zero and the
  // result is nullopt.
  std::optional<qint64> applicationPid() {
    Call pid = program("gdbus", {"call", "--address", *busAddress, "--dest", "org.freedesktop.DBus", "--object-path",
                                 "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                 "dev.lumvik.Pictrove"});
    if (pid.exitCode != 0) return std::nullopt;
    // "(uint32 1234,)"
    QString digits = pid.output.section(' ', 1).section(',', 0, 0);
    // In the sample, what follows the first space is "1234,)", and its part before the comma gives
    // 1234.
    return digits.toLongLong();
  }

  // The Exec line of a launcher action, as words.
  static QStringList actionExec(const QString& action) {
    std::ifstream in(fs::path(PICTROVE_SHARE) / "applications" / "dev.lumvik.pictrove.desktop");
    std::string line, group;
    while (std::getline(in, line)) {
      // Remembers the group a line stands in, so that the Exec line of the main entry or of
      // another action isn't taken for this one.
      if (line.starts_with("[")) group = line;
      else if (group == "[Desktop Action " + action.toStdString() + "]" && line.starts_with("Exec="))
        return QProcess::splitCommand(QString::fromStdString(line.substr(5)));
    }
    // No such action, or one without an Exec line; callers check the size before they use the
    // first word.
    return {};
  }

  std::unique_ptr<PrivateBus> bus;
};

TEST_F(IntentsOnX11, EveryMethodDrivesTheApplicationWhichTheBusStartsForTheFirstCall) {
  ASSERT_FALSE(applicationPid()) << "nothing runs before the first call";

  // The first call starts Pictrove; with no history it fails with the sentence.
  Call empty = gdbus("dev.lumvik.Pictrove.Intents.OpenLastCapture");
  // The call fails, yet it must still have started the application, which the process check below
  // shows.
  EXPECT_NE(empty.exitCode, 0);
  EXPECT_TRUE(empty.output.contains("dev.lumvik.Pictrove.Error.Problem")) << empty.output.toStdString();
  EXPECT_TRUE(empty.output.contains(
      "There are no captures yet. Recent Captures may also be turned off in Settings."))
      << empty.output.toStdString();
  ASSERT_TRUE(applicationPid()) << "the bus didn't start Pictrove";

  Call recording = gdbus("org.freedesktop.DBus.Properties.Get", {"dev.lumvik.Pictrove.Intents", "Recording"});
  EXPECT_EQ(recording.exitCode, 0) << recording.output.toStdString();
  // gdbus prints the reply as a tuple of one value, and the angle brackets mark a variant holding
  // false.
  EXPECT_EQ(recording.output, "(<false>,)");

  // The answer comes once the file is there.
  Call full = gdbus("dev.lumvik.Pictrove.Intents.CaptureFullScreen");
  EXPECT_EQ(full.exitCode, 0) << full.output.toStdString();
  EXPECT_EQ(full.output, "()");
  // Counted without waiting, since the reply itself promises the file. The count after the
  // cancelled picks builds on this one.
  ASSERT_EQ(pngs(saveFolder).size(), 1u);

  Call open = gdbus("dev.lumvik.Pictrove.Intents.OpenLastCapture");
  EXPECT_EQ(open.exitCode, 0) << open.output.toStdString();
  EXPECT_TRUE(waitFor([] { return visibleWindowNamed("^Screenshot "); })) << "no editor";
  press("Escape");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Screenshot "); }));

  // The picking intents answer when the person ends the pick.
  for (const char* method : {"CaptureArea", "CaptureWindow", "CaptureSameAreaAgain"}) {
    SCOPED_TRACE(method);
    // Started by hand, because gdbus() would block until the reply, and the reply waits for the
    // Escape pressed below.
    QProcess call;
    call.setProcessEnvironment(environment());
    call.start("gdbus", {"call", "--address", *busAddress, "--dest", "dev.lumvik.Pictrove", "--object-path",
                         "/dev/lumvik/Pictrove", "--method", QString("dev.lumvik.Pictrove.Intents.") + method});
    ASSERT_TRUE(call.waitForStarted());
    pickerOpens();
    // False means the call was still open after 300 ms.
    EXPECT_FALSE(call.waitForFinished(300)) << "answered before the pick ended";
    press("Escape");
    ASSERT_TRUE(call.waitForFinished(10000));
    // A pick ended with Escape counts as an answered call, not as an error.
    EXPECT_EQ(call.exitCode(), 0) << call.readAll().toStdString();
    // The picker has to be gone before the next round, or pickerOpens could find the old window.
    ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); }));
  }
  // The record command only starts a flow: it answers while the person still picks.
  {
    QProcess call;
    call.setProcessEnvironment(environment());
    call.start("gdbus", {"call", "--address", *busAddress, "--dest", "dev.lumvik.Pictrove", "--object-path",
                         "/dev/lumvik/Pictrove", "--method", "dev.lumvik.Pictrove.Intents.StartOrStopRecording"});
    ASSERT_TRUE(call.waitForStarted());
    pickerOpens();
    EXPECT_TRUE(call.waitForFinished(5000)) << "the record command waited for the pick";
    EXPECT_EQ(call.exitCode(), 0) << call.readAll().toStdString();
    // Looked up after the call has ended, which shows the answer came with the pick still open.
    EXPECT_TRUE(visibleWindowNamed("^Pictrove Picker$"));
    press("Escape");
    ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); }));
  }
  // Off when nothing records succeeds and changes nothing.
  Call off = gdbus("dev.lumvik.Pictrove.Intents.RecordScreen", {"false"});
  EXPECT_EQ(off.exitCode, 0) << off.output.toStdString();
  // Still the one full-screen capture: the cancelled picks and the cancelled recording saved no
  // picture.
  EXPECT_EQ(pngs(saveFolder).size(), 1u);
  EXPECT_TRUE(fs::is_empty(home / "tmp"));
}

TEST_F(IntentsOnX11, EachLauncherActionPerformsItsIntentInTheRunningApplication) {
  // An action with nothing running starts Pictrove, which performs it itself.
  QStringList first = actionExec("CaptureFullScreen");
  ASSERT_FALSE(first.isEmpty());
  // Kept in the fixture's app, so that TearDown waits for this process too.
  app = std::make_unique<QProcess>();
  app->setProcessEnvironment(environment());
  app->setProcessChannelMode(QProcess::ForwardedChannels);
  app->start(first.first(), first.mid(1));
  ASSERT_TRUE(app->waitForStarted());
  ASSERT_TRUE(waitFor([this] { return pngs(saveFolder).size() == 1; }, 10000ms));
  // The file can be there before the name is seen on the bus, so the name gets a wait of its own.
  ASSERT_TRUE(waitFor([this] { return applicationPid().has_value(); }));
  EXPECT_EQ(*applicationPid(), app->processId()) << "the action's own process is the instance";

  struct Step {
    const char* action;
    const char* opens;  // the window that shows; none for a capture
  };
  // OpenLastCapture needs a capture to open, and the full-screen ones before it provide that. No
  // area has been picked when CaptureSameAreaAgain runs, as Escape ends each pick, and the picker
  // is expected there too.
  const Step steps[] = {
      {"CaptureFullScreen", nullptr},         {"CaptureArea", "^Pictrove Picker$"},
      {"CaptureWindow", "^Pictrove Picker$"}, {"CaptureSameAreaAgain", "^Pictrove Picker$"},
      {"StartOrStopRecording", "^Pictrove Picker$"}, {"OpenLastCapture", "^Screenshot "},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.action);
    QStringList exec = actionExec(step.action);
    // Program, "--intent" and the action's name make three words.
    ASSERT_GE(exec.size(), 3);
    EXPECT_EQ(exec.mid(1), (QStringList{"--intent", step.action}));
    // Taken before the action starts, so that its own file isn't counted in.
    std::size_t before = pngs(saveFolder).size();
    QProcess action;
    action.setProcessEnvironment(environment());
    action.start(exec.first(), exec.mid(1));
    if (step.opens) {
      const QString pattern = step.opens;
      ASSERT_TRUE(waitFor([&] { return visibleWindowNamed(pattern); }, 10000ms)) << "nothing opened";
      std::this_thread::sleep_for(150ms);
      press("Escape");
      ASSERT_TRUE(waitFor([&] { return !visibleWindowNamed(pattern); }));
    }
    ASSERT_TRUE(action.waitForFinished(10000)) << "the action never ended";
    EXPECT_EQ(action.exitCode(), 0) << action.readAllStandardError().toStdString();
    if (!step.opens) {
      // No wait is needed: the action's process has ended, and by then its capture has to be in
      // the folder.
      EXPECT_EQ(pngs(saveFolder).size(), before + 1);
    }
  }
  EXPECT_EQ(applicationPid(), app->processId()) << "the actions went to the running instance";

  // An action whose session bus doesn't reach the running instance says so
  // and fails, rather than ending as if it had captured.
  QProcessEnvironment elsewhere = environment();
  // Points at a socket path in the test's home where the fixture puts no bus; the rest of the
  // environment stays the same, so the running instance can still be noticed.
  elsewhere.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QString::fromStdString((home / "no-bus").string()));
  const std::size_t before = pngs(saveFolder).size();
  QProcess stray;
  stray.setProcessEnvironment(elsewhere);
  QStringList exec = actionExec("CaptureFullScreen");
  stray.start(exec.first(), exec.mid(1));
  ASSERT_TRUE(stray.waitForFinished(10000)) << "the action never ended";
  EXPECT_EQ(stray.exitCode(), 1);
  EXPECT_EQ(stray.readAllStandardError().trimmed().toStdString(),
            "Pictrove is running, but the session bus doesn't reach it, so nothing was done.");
  // Gives a capture made in spite of the message time to reach the folder before the count.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(pngs(saveFolder).size(), before);
}

}  // namespace
}  // namespace pictrove::x11test
