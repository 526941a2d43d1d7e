// Repro steps against a real GTK window on the accessibility bus: a button
// clicked with xdotool while a recording runs is named in the sidecar by its
// role and label, and Save Report writes its pictures and report. Runs in
// process under Xvfb (label x11); the desktop's presses come from the test.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest/QTest>

#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingStage.h"
#include "App/Repro/ReproController.h"
#include "App/Repro/ReproRecorder.h"
#include "App/Repro/ReproSession.h"
#include "Platform/AtspiAccessibilityElements.h"
#include "Platform/Fake/FakeAudioSource.h"
#include "Platform/Fake/FakeFrameSource.h"
#include "tests/App/AppTestSupport.h"
#include "tests/Support/FakeReproInput.h"
#include "tests/Support/PrivateEnvironment.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Binary mode keeps the bytes as they are. A file that can't be opened gives an empty string, so
// the caller's own check on the contents is what fails.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The variable set starts empty, so a child given it sees these entries and nothing else of the
// test's own environment. Each entry is split at its first equals sign, because values may hold
// more: "A=unix:path=/x" gives the name "A" and the value "unix:path=/x". An entry without one is
// dropped.
QProcessEnvironment processEnvironment(const std::vector<std::string>& entries) {
  QProcessEnvironment env;
  for (const std::string& entry : entries) {
    auto equals = entry.find('=');
    if (equals != std::string::npos)
      env.insert(QString::fromStdString(entry.substr(0, equals)), QString::fromStdString(entry.substr(equals + 1)));
  }
  return env;
}

// Asks first and kills only after three seconds without an exit; the last wait reaps the killed
// child. On a process that was never started each call does nothing, which TearDown relies on
// after a skipped or failed SetUp.
void stop(QProcess& process) {
  process.terminate();
  if (!process.waitForFinished(3000)) process.kill();
  process.waitForFinished(1000);
}

class ReproOnX11 : public ::testing::Test, public ModelFixture {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server";
    environment = privateEnvironment(folder.path() / "private");
    fs::create_directories(folder.path() / "private" / "run");
    fs::permissions(folder.path() / "private" / "run", fs::perms::owner_all);
    // A session bus of our own that can start the accessibility bus, and no
    // address left on the screen by an earlier one.
    runProgram("/usr/bin/xprop", {"-root", "-remove", "AT_SPI_BUS"});
    bus.setProcessEnvironment(processEnvironment(environment));
    // Without forking, the daemon stays the direct child that stop can end. Its address on
    // standard output doubles as the sign that it is up.
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForReadyRead(5000)) << "no session bus";
    QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    // Set in this process too, since the AT-SPI lookup runs here and not in a child. The entry
    // added to the environment below is for the children.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + address.toStdString());

    // Accessibility on, as the switch asks of the session while logging.
    ProgramOptions options;
    // Copied only after the bus address was added; an earlier copy would leave gdbus without this
    // bus.
    options.environment = environment;
    runProgram("/usr/bin/gdbus",
               {"call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
                "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>"},
               options);
    target.setProcessEnvironment(processEnvironment(environment));
    target.start("/usr/bin/python3", {QStringLiteral(PICTROVE_TESTS_SOURCE "/App/X11/capture_targets.py"),
                                      QStringLiteral("element")});
    ASSERT_TRUE(target.waitForStarted());
    QByteArray line;
    // Up to 150 waits of 100 ms, about 15 seconds. The line is taken only when it is complete, so
    // half a JSON object is never parsed.
    for (int i = 0; i < 150 && line.isEmpty(); ++i) {
      target.waitForReadyRead(100);
      if (target.canReadLine()) line = target.readLine().trimmed();
    }
    ASSERT_FALSE(line.isEmpty()) << "the window never showed: " << target.readAllStandardError().toStdString();
    QJsonObject reported = QJsonDocument::fromJson(line).object();
    auto rect = [&](const char* name) {
      QJsonArray a = reported[name].toArray();
      return Rect(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble());
    };
    button = rect("button");
    ASSERT_GT(button.width(), 0);

    // The screen as the window list gives it: the GTK window under the button.
    screen.displayList = {DisplayInfo{1, Rect(0, 0, 1920, 1080), 1}};
    // Keyed by the display's id, 1, as given in the list above.
    screen.displayImages[1] = patternImage(1920, 1080);
    Rect frame = rect("frame");
    // The window's id is made up, but its frame and process id are those of the running GTK
    // program, so the faked window list and the accessibility bus describe the same window.
    WindowCandidate window{7, frame, 0, std::int32_t(target.processId()), std::string("capture_targets.py"),
                           std::string("Pictrove element target"), 1};
    screen.windowList = {window};
    screen.front = window;

    makeFrameSource = [] { return std::unique_ptr<FrameSource>(new FakeFrameSource); };
    makeAudioSource = [] { return std::unique_ptr<AudioSource>(new FakeAudioSource); };
    // The recorder owns the input object, while the state behind it is shared with the fixture.
    // That is how the test can send a press later.
    makeReproInput = [this] { return std::unique_ptr<ReproInput>(new FakeReproInput(input)); };
    makeAccessibilityElements = [] { return std::unique_ptr<AccessibilityElements>(new AtspiAccessibilityElements); };
    change([](CapturePreferences& p) {
      p.recording.countdownSeconds = 0;
      p.recording.writeReproSteps = true;
    });
  }

  void TearDown() override {
    // The window goes before the bus it is connected to.
    stop(target);
    stop(bus);
  }

  // Recording and lookups deliver their results through this thread's event loop, so waiting has
  // to keep serving it; a plain sleep would hold them up. The short pause keeps the loop from
  // spinning.
  static void run(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      settle();
      std::this_thread::sleep_for(10ms);
    }
  }

  std::vector<std::string> environment;
  QProcess bus, target;
  Rect button;
  std::shared_ptr<FakeReproInput::State> input = std::make_shared<FakeReproInput::State>();
};

TEST_F(ReproOnX11, AClickedGtkButtonIsNamedInTheSidecarAndItsReportIsWritten) {
  accessibility.answers = true;
  RecordingController& recorder = model().recorder();
  RecordingTarget display = RecordingTarget::wholeDisplay(screen.displayList.front());
  bool ready = false;
  model().recordingStage().prepare(display, [&](bool ok) { ready = ok; });
  // Checked straight after the call, so the stage has to answer within prepare itself.
  ASSERT_TRUE(ready);
  ASSERT_FALSE(recorder.start(display));
  run(0.3);

  // The person clicks the button; the desktop reports the press where it was.
  Point center{button.midX(), button.midY()};
  // xdotool gets whole pixels, cut down: a center of 150.5 is clicked at 150.
  ASSERT_EQ(runProgram("/usr/bin/xdotool", {"mousemove", std::to_string(int(center.x)), std::to_string(int(center.y)),
                                            "click", "1"})
                .status,
            0);
  ASSERT_TRUE(input->listening());
  // xdotool's click reached only the GTK window; this is the press the recorder hears, with the
  // uncut center.
  input->clicks(ReproPointerPress{false, center, 1});
  ReproRecorder* logging = model().repro().recorder();
  // The event is logged once its element lookup has answered, so this polls for about five seconds
  // and leaves as soon as it appears.
  for (int i = 0; i < 500 && logging->log().events.empty(); ++i) run(0.01);
  ASSERT_EQ(logging->log().events.size(), 1u) << "the lookup never answered";
  run(0.3);
  recorder.stop();
  // Stopping only begins the finishing of the file; the sidecar is looked for once processing is
  // over, within about 20 seconds.
  for (int i = 0; i < 2000 && recorder.isProcessing(); ++i) run(0.01);
  ASSERT_FALSE(recorder.isProcessing());

  fs::path saved;
  for (const fs::path& file : files(saveFolder()))
    if (file.extension() == ".mp4") saved = file;
  ASSERT_FALSE(saved.empty());
  // Decoded from the disk rather than taken from the recorder's log, so the writing is tested as
  // well.
  std::optional<ReproLog> log = ReproLog::decode(read(ReproLog::sidecarURL(saved)));
  ASSERT_TRUE(log) << "no readable sidecar beside " << saved;
  ASSERT_EQ(log->events.size(), 1u);
  const ReproEvent& click = log->events[0];
  // Roles are logged under the macOS accessibility names, even for an element found through
  // AT-SPI.
  EXPECT_EQ(click.role, "AXButton");
  EXPECT_EQ(click.title, "Press me");
  EXPECT_EQ(click.window, "Pictrove element target");
  // The log holds the rounded position: a center of 150.5 is stored as 151, though xdotool clicked
  // at 150.
  EXPECT_EQ(click.x, std::round(center.x));

  // The repro window's Save Report for that recording.
  model().repro().show(saved);
  ReproSession* session = model().repro().session(saved);
  ASSERT_TRUE(session);
  fs::path reports = folder.path() / "reports";
  fs::create_directories(reports);
  // Stands in for the folder dialog, which would wait for a person; reveal is emptied so that no
  // file manager opens.
  session->chooseFolder = [&](const QString&, const fs::path&) { return std::optional<fs::path>(reports); };
  session->reveal = [](const fs::path&) {};
  session->saveReport();
  QTRY_VERIFY_WITH_TIMEOUT(!session->isSaving(), 20000);
  std::vector<fs::path> made = files(reports);
  // One entry is expected, a folder holding both the report and its pictures.
  ASSERT_EQ(made.size(), 1u) << session->status().value_or("no status");
  std::string report = read(made[0] / "Bug report.md");
  EXPECT_NE(report.find("Press me"), std::string::npos) << report;
  EXPECT_NE(report.find("Step 1.png"), std::string::npos) << report;
  // The report's text only names the picture; pngcheck's exit status of 0 shows that the file is
  // there and is a valid PNG.
  EXPECT_EQ(runProgram("/usr/bin/pngcheck", {(made[0] / "Step 1.png").string()}).status, 0);
}

}  // namespace
}  // namespace pictrove
