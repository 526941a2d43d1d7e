/*
 * Checks what each intent command does to the app and when its answer comes, first by calling
 * IntentRunner directly, then through IntentService on a private session bus. A command goes from
 * the bus call to the service, which holds it back while a capture is finishing, and on to the
 * runner, which acts on the capture service, the history or the recorder and reports an optional
 * problem. Tests set the shared picking flag by hand to stand for a flow under way. Server and
 * client run in the test's own thread, so waiting for a reply means turning the event loop.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <thread>

#include "App/Editor/EditorOpener.h"
#include "App/Shell/IntentRecorder.h"
#include "App/Shell/IntentRunner.h"
#include "App/Shell/IntentService.h"
#include "Core/Capture/RememberedArea.h"
#include "tests/App/CaptureServiceFixture.h"
#include "tests/Support/Lanes.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// A recorder whose flow ends when the test says.
struct FakeIntentRecorder final : IntentRecorder {
  bool recording = false;
  bool countingDown = false;
  int toggles = 0, stops = 0, cancels = 0;
  std::function<void()> pendingToggle;

  bool isRecording() const override { return recording; }
  bool isCountingDown() const override { return countingDown; }
  void toggle(std::function<void()> done) override {
    ++toggles;
    // Kept instead of called, so a test can look at the state while the flow is still open and
    // then end it by calling pendingToggle.
    pendingToggle = std::move(done);
  }
  void stop() override { ++stops; }
  void cancelCountdown() override { ++cancels; }
  // Calls changed even when the value is the same, so it is up to the listener to tell a real
  // change from a repeat.
  void set(bool on) {
    recording = on;
    if (changed) changed();
  }
};

// Remembers which history entries the editor was asked to open.
struct OpenedEditors final : EditorOpener {
  // One element per opened document: the history id, or nullopt when the image came without one.
  std::vector<std::optional<Uuid>> opened;
  void open(const QImage&, double, const std::optional<std::filesystem::path>&, const std::string&,
            const std::optional<Uuid>& historyID) override {
    opened.push_back(historyID);
  }
  void openUnsaved(const QImage&, double, const std::string&) override { opened.push_back(std::nullopt); }
};

struct Outcome {
  bool answered = false;
  std::optional<IntentProblem> problem;
};

// The intents on the capture service's fixture, with a recorder of their own.
class IntentFixture : public CaptureServiceFixture {
 public:
  IntentFixture() {
    // The editor is lent as a plain pointer. The destructor takes it back, since this member is
    // destroyed before the base fixture that holds windows.
    windows.editor = &editor;
    // The three callbacks write to steps, so a test can check in one list what the runner
    // activated, opened or refused, and in which order.
    runner = std::make_unique<IntentRunner>(IntentRunner::Services{
        state(), capture(), historyService(), recorder, [this] { steps.push_back("activate"); },
        [this](const HistoryEntry& entry) { steps.push_back("open " + entry.path); },
        [this](HotkeyAction action) { steps.push_back("refused " + std::string(toString(action))); }});
  }
  ~IntentFixture() override { windows.editor = nullptr; }

  std::filesystem::path saveFolder() const { return fakes.saveFolder(); }

  Outcome run(IntentCommand command) {
    // Shared because the answer may come after this method returns. The returned copy shows
    // whether the command answered at once, while results keeps the object that a late answer
    // still fills in.
    auto outcome = std::make_shared<Outcome>();
    runner->run(command, [outcome](std::optional<IntentProblem> problem) {
      outcome->answered = true;
      outcome->problem = std::move(problem);
    });
    results.push_back(outcome);
    return *outcome;
  }

  // Builds an entry but doesn't add it to the history. With withFile false the path points to
  // nothing, which is how a deleted capture looks.
  HistoryEntry entry(const std::string& name, CaptureKind kind, bool withFile) {
    fs::path file = folder.path() / name;
    if (withFile) patternImage(20, 10).save(QString::fromStdString(file.string()), "PNG");
    HistoryEntry e;
    e.id = Uuid::random();
    e.path = file.string();
    e.kind = kind;
    e.date = fakes.now;
    return e;
  }

  TemporaryFolder& folder = fakes.folder;
  FakeScreenBackend& screen = fakes.screen;
  FakeCaptureSurfaces& surfaces = fakes.surfaces;
  FakeIntentRecorder recorder;
  OpenedEditors editor;
  std::vector<std::string> steps;
  std::unique_ptr<IntentRunner> runner;
  std::vector<std::shared_ptr<Outcome>> results;
};

TEST(IntentRunner, RecordingCommandsFollowTheRecorderAndTheCountdown) {
  struct Case {
    const char* name;
    IntentCommand command;
    bool recording, countingDown;
    int toggles, stops, cancels;
  };
  // The three numbers are the expected toggles, stops and cancels. Starting and stopping by name
  // look at the state first; the toggle command goes to the recorder whether or not it records, so
  // both of its rows expect 1, 0, 0.
  const Case cases[] = {
      {"start when idle picks and starts", IntentCommand::startRecording, false, false, 1, 0, 0},
      {"start while recording does nothing", IntentCommand::startRecording, true, false, 0, 0, 0},
      {"start during the countdown does nothing", IntentCommand::startRecording, false, true, 0, 0, 0},
      {"stop while recording stops", IntentCommand::stopRecording, true, false, 0, 1, 0},
      {"stop during the countdown cancels it", IntentCommand::stopRecording, false, true, 0, 0, 1},
      {"stop when idle does nothing", IntentCommand::stopRecording, false, false, 0, 0, 0},
      {"toggle while recording stops through the record command", IntentCommand::toggleRecording, true, false, 1, 0, 0},
      {"toggle when idle starts through the record command", IntentCommand::toggleRecording, false, false, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntentFixture f;
    f.recorder.recording = c.recording;
    f.recorder.countingDown = c.countingDown;
    f.run(c.command);
    EXPECT_EQ(f.recorder.toggles, c.toggles);
    EXPECT_EQ(f.recorder.stops, c.stops);
    EXPECT_EQ(f.recorder.cancels, c.cancels);
    // A toggle answers once its flow has ended; everything else at once, and
    // never with a problem.
    EXPECT_EQ(f.results.back()->answered, c.toggles == 0);
    // Ends the flow for the cases that toggled; in the others nothing is pending and the answer is
    // already there.
    if (f.recorder.pendingToggle) f.recorder.pendingToggle();
    EXPECT_TRUE(f.results.back()->answered);
    EXPECT_EQ(f.results.back()->problem, std::nullopt);
  }
}

TEST(IntentRunner, CapturesAnswerAfterTheFileIsWrittenAndAfterACancelledPick) {
  IntentFixture f;
  f.change([&](CapturePreferences& p) { p.saveFolderPath = f.saveFolder().string(); });
  bool fileWhenAnswered = false;
  // Calls the runner itself because the folder has to be looked at inside the answer. An answer
  // before the file is written, or none, leaves fileWhenAnswered false.
  f.runner->run(IntentCommand::captureFullScreen, [&](std::optional<IntentProblem> problem) {
    EXPECT_EQ(problem, std::nullopt);
    fileWhenAnswered = ModelFixture::files(f.saveFolder()).size() == 1;
  });
  ASSERT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_TRUE(fileWhenAnswered);
  EXPECT_FALSE(f.isPicking());

  // The person cancels the picker: the intent still ends, without a capture.
  for (IntentCommand command : {IntentCommand::captureArea, IntentCommand::captureWindow,
                                IntentCommand::captureSameArea}) {
    // The fake surfaces were given no area or window, so each pick ends as a cancelled one before
    // run returns.
    Outcome outcome = f.run(command);
    EXPECT_TRUE(outcome.answered) << toString(command);
    EXPECT_EQ(outcome.problem, std::nullopt);
  }
  EXPECT_EQ(f.surfaces.areaPicks, 2) << "same area with nothing remembered picks";
  EXPECT_EQ(f.surfaces.windowPicks, 1);
  EXPECT_EQ(ModelFixture::files(f.saveFolder()).size(), 1u);
}

// The gate turns a capture away while another flow runs: the intent has
// ended then, and answers at once instead of when that flow ends.
TEST(IntentRunner, ACaptureWhileAnotherFlowRunsIsRefusedAtOnce) {
  IntentFixture f;
  // Nothing clears the flag inside the loop, so an answer there can't come from the other flow's
  // end.
  f.state().setPicking(true);
  for (IntentCommand command : {IntentCommand::captureArea, IntentCommand::captureWindow,
                                IntentCommand::captureFullScreen, IntentCommand::captureSameArea}) {
    Outcome outcome = f.run(command);
    EXPECT_TRUE(outcome.answered) << toString(command);
    EXPECT_EQ(outcome.problem, std::nullopt);
  }
  EXPECT_EQ(f.surfaces.areaPicks, 0);
  EXPECT_EQ(f.surfaces.windowPicks, 0);
  // Each is said not to have started.
  EXPECT_EQ(f.steps, (std::vector<std::string>{"refused captureArea", "refused captureWindow",
                                               "refused captureFullScreen", "refused captureSameArea"}));
  // Once the flag is cleared, a capture that had been queued instead of refused would run now and
  // leave a history entry.
  f.state().setPicking(false);
  ASSERT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_TRUE(f.history().entries.empty()) << "a refused capture was taken after all";
}

// What waits for the flow under way: only a capture, and only while that
// flow finishes by itself; never a recording command, and never while the
// person picks or a countdown runs.
TEST(IntentRunner, OnlyACaptureWaitsAndOnlyForAFlowThatEndsByItself) {
  // Picking alone doesn't decide: it is true for a capture being written, for an open picker and
  // for the countdown. pickerUp and countingDown tell the flows that wait for the person from
  // those that finish alone, so captureFullScreen holds in the second row and captureArea doesn't
  // in the third.
  struct Case {
    const char* name;
    bool picking, pickerUp, countingDown;
    IntentCommand command;
    bool holds;
  } cases[] = {
      {"nothing under way", false, false, false, IntentCommand::captureArea, false},
      {"a full-screen capture being written", true, false, false, IntentCommand::captureFullScreen, true},
      {"an area picker open", true, true, false, IntentCommand::captureArea, false},
      {"the recording's countdown", true, false, true, IntentCommand::captureWindow, false},
      {"the record command during the countdown", true, false, true, IntentCommand::toggleRecording, false},
      {"the recording switched off during the countdown", true, false, true, IntentCommand::stopRecording, false},
      {"the record command while a capture is written", true, false, false, IntentCommand::toggleRecording, false},
      {"the last capture opened", true, false, false, IntentCommand::openLastCapture, false},
  };
  for (const Case& c : cases) {
    IntentFixture f;
    f.state().setPicking(c.picking);
    f.surfaces.pickerUp = c.pickerUp;
    f.recorder.countingDown = c.countingDown;
    EXPECT_EQ(f.runner->holds(c.command), c.holds) << c.name;
  }
}

TEST(IntentRunner, OpenLastCaptureOpensTheNewestOrSaysThereIsNone) {
  struct Case {
    const char* name;
    std::vector<std::tuple<const char*, CaptureKind, bool>> entries;  // newest first: name, kind, file there
    bool problem;
    std::vector<std::string> steps;
    bool editorOpens;
  };
  // The steps show the path taken: a screenshot activates the app and goes to the editor, a
  // recording activates it and is opened through the callback, and a history with nothing to open
  // activates nothing.
  const Case cases[] = {
      {"empty history", {}, true, {}, false},
      {"every file gone", {{"a.png", CaptureKind::screenshot, false}, {"b.mov", CaptureKind::recording, false}},
       true, {}, false},
      {"a screenshot opens the editor", {{"shot.png", CaptureKind::screenshot, true}}, false, {"activate"}, true},
      {"a recording opens in its application", {{"clip.mp4", CaptureKind::recording, true},
                                                {"shot.png", CaptureKind::screenshot, true}},
       false, {"activate", "open clip.mp4"}, false},
      {"the newest whose file is there", {{"gone.png", CaptureKind::screenshot, false},
                                          {"shot.png", CaptureKind::screenshot, true}},
       false, {"activate"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntentFixture f;
    CaptureHistory history;
    for (const auto& [name, kind, there] : c.entries) history.entries.push_back(f.entry(name, kind, there));
    f.setHistory(history);
    Outcome outcome = f.run(IntentCommand::openLastCapture);
    EXPECT_TRUE(outcome.answered);
    if (c.problem) {
      ASSERT_TRUE(outcome.problem);
      EXPECT_EQ(outcome.problem->message,
                "There are no captures yet. Recent Captures may also be turned off in Settings.");
      EXPECT_TRUE(f.history().entries.empty()) << "gone files are pruned first";
    } else {
      EXPECT_EQ(outcome.problem, std::nullopt);
    }
    std::vector<std::string> steps;
    // Each step is taken by value and cut down to the file name, because the temporary folder
    // differs from run to run: "open " plus folder, slash and clip.mp4 becomes "open clip.mp4".
    // The extra 1 removes the slash.
    for (std::string step : f.steps) {
      if (auto at = step.find(f.folder.path().string() + "/"); at != std::string::npos)
        step.erase(at, f.folder.path().string().size() + 1);
      steps.push_back(step);
    }
    EXPECT_EQ(steps, c.steps);
    ASSERT_EQ(f.editor.opened.size(), c.editorOpens ? 1u : 0u);
    if (c.editorOpens) {
      // In the last case gone.png has to be pruned first, so that shot.png is both the front entry
      // and the one opened.
      EXPECT_EQ(f.editor.opened[0], f.history().entries.front().id);
    }
  }
}

// The service on a bus of the test's own, called as any of the person's
// programs would.
class IntentServiceFixture : public IntentFixture {
 public:
  // The bus lives in the base fixture's temporary folder, so each test talks to a bus of its own,
  // apart from the person's session.
  IntentServiceFixture() : bus(folder.path() / "bus", privateEnvironment(folder.path() / "private")) {
    server = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("intents-server"));
    client = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("intents-client"));
    // The service is attached to endpoint before endpoint is registered, since ExportAdaptors
    // publishes what is attached to the object.
    service = new IntentService(&endpoint, server, path, *runner, recorder);
    server.registerObject(path, &endpoint, QDBusConnection::ExportAdaptors);
  }
  ~IntentServiceFixture() {
    server.unregisterObject(path);
    // Connection names are known to the whole process. Closing both here lets the next fixture
    // open fresh connections under them instead of getting these, which lead to a bus that is
    // gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("intents-server"));
    QDBusConnection::disconnectFromBus(QStringLiteral("intents-client"));
  }

  // Calls by the server's unique bus name, as the fixture takes no well-known one. The call is
  // asynchronous because the server answers in this same thread: blocking here would keep the
  // reply from being made. After 5 seconds without an answer the message returned is no reply, so
  // a check for ReplyMessage fails.
  QDBusMessage call(const QString& method, const QVariantList& arguments = {},
                    const QString& interface = QStringLiteral("dev.lumvik.Pictrove.Intents")) {
    QDBusMessage message = QDBusMessage::createMethodCall(server.baseService(), path, interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = client.asyncCall(message, 5000);
    QElapsedTimer clock;
    clock.start();
    while (!pending.isFinished() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pending.reply();
  }

  // `count` full-screen intents sent at once, and whether all were answered.
  std::vector<QDBusPendingCall> captureFullScreen(int count) {
    // Returns at once with the calls under way. Their limit of 20 seconds matches the wait in the
    // tests that use it.
    std::vector<QDBusPendingCall> calls;
    for (int i = 0; i < count; ++i)
      calls.push_back(client.asyncCall(QDBusMessage::createMethodCall(server.baseService(), path,
                                                                      QStringLiteral("dev.lumvik.Pictrove.Intents"),
                                                                      QStringLiteral("CaptureFullScreen")),
                                       20000));
    return calls;
  }
  static bool answered(const std::vector<QDBusPendingCall>& calls) {
    return std::all_of(calls.begin(), calls.end(), [](const QDBusPendingCall& c) { return c.isFinished(); });
  }

  // Serves events for the full time, whatever happens. This suits showing that something does not
  // come, which no condition could signal.
  static void settleFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  PrivateBus bus;
  QDBusConnection server{QString()};
  QDBusConnection client{QString()};
  QObject endpoint;
  QString path = QStringLiteral("/dev/lumvik/Pictrove");
  IntentService* service = nullptr;
};

TEST(IntentService, MethodsAnswerOnTheBusAndAProblemIsTheProblemError) {
  IntentServiceFixture f;
  ASSERT_FALSE(f.bus.address().empty());
  ASSERT_TRUE(f.server.isConnected());

  QDBusMessage empty = f.call(QStringLiteral("OpenLastCapture"));
  ASSERT_EQ(empty.type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(empty.errorName(), QStringLiteral("dev.lumvik.Pictrove.Error.Problem"));
  EXPECT_EQ(empty.errorMessage(),
            QStringLiteral("There are no captures yet. Recent Captures may also be turned off in Settings."));

  // The switch's value picks the command: on during a recording does nothing,
  // off stops it.
  f.recorder.recording = true;
  EXPECT_EQ(f.call(QStringLiteral("RecordScreen"), {true}).type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(f.recorder.toggles, 0);
  EXPECT_EQ(f.call(QStringLiteral("RecordScreen"), {false}).type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(f.recorder.stops, 1);

  // The toggle's answer waits for its flow.
  f.recorder.recording = false;
  // Sent without call(), which would wait out its 5 seconds: this answer can't come before the
  // test runs pendingToggle.
  QDBusMessage toggle = QDBusMessage::createMethodCall(f.server.baseService(), f.path,
                                                       QStringLiteral("dev.lumvik.Pictrove.Intents"),
                                                       QStringLiteral("StartOrStopRecording"));
  QDBusPendingCall pending = f.client.asyncCall(toggle, 5000);
  IntentServiceFixture::settleFor(300);
  EXPECT_EQ(f.recorder.toggles, 1);
  EXPECT_FALSE(pending.isFinished());
  f.recorder.pendingToggle();
  QElapsedTimer clock;
  clock.start();
  while (!pending.isFinished() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(pending.reply().type(), QDBusMessage::ReplyMessage);

  QDBusMessage unknown = f.call(QStringLiteral("CaptureEverything"));
  EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
}

// A burst of calls (key presses that come together) starts its flows one at
// a time, in the order they came, with a turn of the event loop between two:
// a 20 ms timer ticks between every two captures of a slow screen, and every
// call gets its capture and its answer.
TEST(IntentService, ABurstOfCallsLetsTheEventLoopTurnBetweenFlows) {
  IntentServiceFixture f;
  ASSERT_TRUE(f.server.isConnected());
  int ticks = 0;
  QTimer tick;
  tick.setInterval(20);
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start();
  std::vector<int> ticksAtGrab;
  // Runs inside each grab and blocks the thread for 30 ms, longer than the 20 ms interval, so a
  // tick is due by the time the grab ends. It is counted only if the event loop turns before the
  // next grab; two grabs in one turn would note the same number.
  f.screen.whileGrabbing = [&] {
    ticksAtGrab.push_back(ticks);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  };
  std::vector<QDBusPendingCall> calls = f.captureFullScreen(20);
  ASSERT_TRUE(serveEventsUntil([&] { return f.answered(calls); }, std::chrono::seconds(20)));
  for (const QDBusPendingCall& c : calls) EXPECT_EQ(c.reply().type(), QDBusMessage::ReplyMessage);
  ASSERT_EQ(ticksAtGrab.size(), 20u);
  // Starts at 1 because each count is compared with the one before: 3, 5, 6 passes and 3, 3, 6
  // fails.
  for (std::size_t i = 1; i < ticksAtGrab.size(); ++i)
    EXPECT_GT(ticksAtGrab[i], ticksAtGrab[i - 1]) << "captures " << i << " and " << i + 1 << " in one turn";
  EXPECT_EQ(f.history().entries.size(), 20u);
}

// Intents that come while a capture is still under way (one started from the
// menu, or the one before in a burst) wait for it instead of being turned
// away with a success answer and no capture.
TEST(IntentService, CallsDuringACaptureWaitForItsEnd) {
  IntentServiceFixture f;
  ASSERT_TRUE(f.server.isConnected());
  // Picking without an open picker or a countdown is the state in which captures are held.
  f.state().setPicking(true);
  std::vector<QDBusPendingCall> calls = f.captureFullScreen(3);
  // While the other capture runs, nothing is answered and nothing taken.
  serveEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(std::any_of(calls.begin(), calls.end(), [](const QDBusPendingCall& c) { return c.isFinished(); }));
  EXPECT_TRUE(f.history().entries.empty());
  // Clearing the flag is the only signal given, so the service has to notice it by itself and
  // start the waiting calls.
  f.state().setPicking(false);
  ASSERT_TRUE(serveEventsUntil([&] { return f.answered(calls); }, std::chrono::seconds(20)));
  for (const QDBusPendingCall& c : calls) EXPECT_EQ(c.reply().type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(f.history().entries.size(), 3u);
}

// While the person picks or counts down, calls don't queue behind it: a
// second capture is refused and answered at once (no second picker once
// the first is closed), and the record calls reach the countdown at once.
TEST(IntentService, CallsDuringAPickOrACountdownAreAnsweredAtOnce) {
  IntentServiceFixture f;
  ASSERT_TRUE(f.server.isConnected());
  f.state().setPicking(true);
  f.surfaces.pickerUp = true;
  // An area is ready to be picked, so a picker that did open would lead to a capture, not to a
  // cancelled pick.
  f.surfaces.area = Rect{0, 0, 10, 10};
  QDBusMessage area = f.call(QStringLiteral("CaptureArea"));
  EXPECT_EQ(area.type(), QDBusMessage::ReplyMessage) << "not answered while the picker is up";
  EXPECT_EQ(f.surfaces.areaPicks, 0);
  // The person closes the first picker: nothing comes after it.
  f.surfaces.pickerUp = false;
  f.state().setPicking(false);
  IntentServiceFixture::settleFor(200);
  EXPECT_EQ(f.surfaces.areaPicks, 0) << "a second picker after the first closed";

  // The recording's countdown: switching the recording off cancels it at
  // once, and so does the record command, whose answer follows its flow.
  f.state().setPicking(true);
  // The picking flag stays set until the end of the test, so both answers below must come while
  // the flow is under way.
  f.recorder.countingDown = true;
  QDBusMessage off = f.call(QStringLiteral("RecordScreen"), {false});
  EXPECT_EQ(off.type(), QDBusMessage::ReplyMessage) << "not answered during the countdown";
  EXPECT_EQ(f.recorder.cancels, 1);
  QDBusPendingCall toggle = f.client.asyncCall(
      QDBusMessage::createMethodCall(f.server.baseService(), f.path, QStringLiteral("dev.lumvik.Pictrove.Intents"),
                                     QStringLiteral("StartOrStopRecording")),
      5000);
  // The wait ends as soon as the toggle arrives, which must happen with the flag still set. The
  // answer then needs pendingToggle, as it does when idle.
  ASSERT_TRUE(serveEventsUntil([&] { return f.recorder.toggles == 1; }, std::chrono::seconds(5)))
      << "the record command waited for the countdown";
  f.recorder.pendingToggle();
  ASSERT_TRUE(serveEventsUntil([&] { return toggle.isFinished(); }, std::chrono::seconds(5)));
  EXPECT_EQ(toggle.reply().type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(f.state().isPicking()) << "answered only because the flow ended";
}

TEST(IntentService, RecordingIsAPropertyAnnouncedOnlyWhenItChanges) {
  IntentServiceFixture f;
  ASSERT_TRUE(f.server.isConnected());
  auto get = [&] {
    QDBusMessage reply = f.call(QStringLiteral("Get"), {QStringLiteral("dev.lumvik.Pictrove.Intents"),
                                                        QStringLiteral("Recording")},
                                QStringLiteral("org.freedesktop.DBus.Properties"));
    return reply.arguments().value(0).value<QDBusVariant>().variant();
  };
  EXPECT_EQ(get(), QVariant(false));

  // A QAction is a ready QObject with a slot that takes no arguments, trigger(), which the
  // string-based D-Bus connect can name. Its triggered signal then does the counting.
  QAction announced;
  int announcements = 0;
  QObject::connect(&announced, &QAction::triggered, [&] { ++announcements; });
  ASSERT_TRUE(f.client.connect(QString(), f.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                               QStringLiteral("PropertiesChanged"), &announced, SLOT(trigger())));
  struct Step {
    bool value;
    int announcementsAfter;
  };
  // Unchanged values announce nothing.
  const Step steps[] = {{false, 0}, {true, 1}, {true, 1}, {false, 2}, {false, 2}};
  for (const Step& step : steps) {
    f.recorder.set(step.value);
    IntentServiceFixture::settleFor(150);
    EXPECT_EQ(announcements, step.announcementsAfter) << step.value;
    EXPECT_EQ(get(), QVariant(step.value));
  }
}

}  // namespace
}  // namespace pictrove
