// Repro steps: logging while a recording runs, the sidecar beside the saved
// file, sidecars following their recordings, the window and its saves.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "App/Recording/RecordingService.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingStage.h"
#include "App/Repro/ReproController.h"
#include "App/Repro/ReproRecorder.h"
#include "App/Repro/ReproSession.h"
#include "App/Repro/ReproWindow.h"
#include "App/SendToAgent/AgentToast.h"
#include "Core/Hotkeys/HotkeyKey.h"
#include "Core/Repro/ReproReport.h"
#include "Platform/Fake/FakeAudioSource.h"
#include "Platform/Fake/FakeFrameSource.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/CaptureServiceFixture.h"
#include "tests/App/RecordingServiceFixture.h"
#include "tests/Recording/MovieSupport.h"
#include "tests/Support/FakeReproInput.h"
#include "tests/Support/ProgramRun.h"

#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Ties the scripted editor window to its element chain: the window list gives this process id and
// the chains are keyed by it. If the two differed, a click would still find the window but have no
// role or title to log.
constexpr std::int32_t reproEditorPid = 77;

// Reads the bytes as they are, with no newline translation. A file that can't be opened reads as
// an empty string, so a comparison with expected text fails for a missing file too.
std::string readReproFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the parent folders and replaces any earlier content. The stream is a temporary, closed at
// the end of its statement, so the code under test can read the whole text as soon as this
// returns.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Adds fake frames, sound and input events to the recording service, with one editor window to
// click on. Presses go in through `input`, and what was logged comes back from the repro recorder
// while recording or from the sidecar after the save.
class ReproFixture : public RecordingServiceFixture {
 public:
  ReproFixture() {
    fakes.makeFrameSource = [] { return std::unique_ptr<FrameSource>(new FakeFrameSource); };
    fakes.makeAudioSource = [] { return std::unique_ptr<AudioSource>(new FakeAudioSource); };
    // The lambda reads `input` when it is called, and each input it makes is given the same state.
    // A test can therefore send presses and count starts and stops without reaching the object the
    // service owns.
    fakes.makeReproInput = [this] { return std::unique_ptr<ReproInput>(new FakeReproInput(input)); };
    fakes.accessibility.answers = true;
    // An editor's window over the whole display, and a small one of ours on top.
    FakeScreenBackend& screen = fakes.screen;
    // Listed first, the small window takes a press at (360, 260), as its rectangle spans 350 to
    // 400 across and 250 to 300 down. A press at (50.4, 60.6) misses it and falls to the editor
    // below.
    screen.windowList = {WindowCandidate{9, Rect(350, 250, 50, 50), 0, 4242, std::string("Pictrove"), std::nullopt, 1},
                         WindowCandidate{5, Rect(0, 0, 400, 300), 0, reproEditorPid, std::string("gedit"),
                                         std::string("Notes.txt"), 1}};
    screen.front = screen.windowList[1];
    // The innermost element is a text without a title and the button follows as its container. A
    // click that logs "AXButton" and "Save" shows that the lookup climbed past the text.
    fakes.elements->chains[reproEditorPid] = {AccessibilityNode{"AXStaticText", std::nullopt, std::nullopt, Rect()},
                                              AccessibilityNode{"AXButton", std::nullopt, std::string("Save"), Rect()}};
    // Keep this last. change() goes through state(), which makes the service, and make() takes its
    // copies of the sound and input factories then; a factory set afterwards would not be used.
    change([](CapturePreferences& p) {
      // With no countdown the recording runs as soon as start() returns, so tests can click
      // straight away.
      p.recording.countdownSeconds = 0;
      p.recording.writeReproSteps = true;
    });
  }

  RecordingController& recorder() { return recording().recorder(); }
  RecordingTarget display() { return RecordingTarget::wholeDisplay(fakes.screen.displayList.front()); }

  // Puts the stage up and starts recording, as the record command does.
  void startRecording() {
    // The flag is checked right after prepare(), so the callback has to come before prepare()
    // returns. Preparing the stage is also what starts the repro logging; tests that call start()
    // without a stage must call recordingWillStart() themselves. A failed ASSERT here leaves this
    // helper, not the calling test.
    bool ready = false;
    recording().stage().prepare(display(), [&](bool ok) { ready = ok; });
    ASSERT_TRUE(ready);
    ASSERT_FALSE(recorder().start(display()));
  }
  // Spends real time, measured on the steady clock, and keeps turning the event loop so that
  // frames and queued answers are handled meanwhile. It takes at least the given seconds, and may
  // run over by a turn.
  static void run(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      ModelFixture::settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Returns as soon as the processing ends. The limit is 2000 turns of at least 0.01 s, so a save
  // that hangs fails after 20 seconds or more instead of blocking the run.
  void waitUntilSaved() {
    for (int i = 0; i < 2000 && recorder().isProcessing(); ++i) run(0.01);
    ASSERT_FALSE(recorder().isProcessing());
  }
  // Calls the listener directly, with x and y in display coordinates. The check comes first
  // because calling an unset listener would throw; it also means that a test clicking during a
  // pause proves the input is still listened to then.
  void click(double x, double y, bool right = false, int count = 1) {
    ASSERT_TRUE(input->listening());
    input->clicks(ReproPointerPress{right, {x, y}, count});
  }
  // The name must be one HotkeyKey::named() knows, since its result is dereferenced unchecked. Use
  // this only with the accessibility bus answering; without it no key listener is set.
  void key(const char* name, HotkeyModifiers modifiers, ReproPress::Focus focus = ReproPress::Focus::other) {
    ASSERT_TRUE(input->keys) << "keys aren't being listened to";
    input->keys(ReproKeyPress{HotkeyKey::named(name)->code, modifiers, std::string(name), false, focus});
  }
  // Turns the event loop until the log holds `count` events.
  void waitForEvents(std::size_t count) {
    // Needed because a click whose element is looked up is logged later, not within click(). It
    // gives up after 300 turns, about three seconds, and then wants the exact count, so an event
    // too many fails as well. The repro recorder must exist, so call it before the recording is
    // stopped.
    for (int i = 0; i < 300 && recording().repro().recorder()->log().events.size() < count; ++i) run(0.01);
    ASSERT_EQ(recording().repro().recorder()->log().events.size(), count);
  }
  // Gives nothing both for a missing sidecar and for one that doesn't decode.
  std::optional<ReproLog> sidecarOf(const fs::path& movie) {
    auto found = recording().repro().sidecar(movie);
    if (!found) return std::nullopt;
    return ReproLog::decode(readReproFile(*found));
  }
  // Takes the first .mp4 it meets, so it suits tests that save one recording. With none saved the
  // path is empty.
  fs::path savedRecording() {
    for (const fs::path& file : ModelFixture::files(fakes.saveFolder()))
      if (file.extension() == ".mp4") return file;
    return {};
  }

  std::shared_ptr<FakeReproInput::State> input = std::make_shared<FakeReproInput::State>();
};

// Eight presses go in and four come out: the Save click, Control-S, the right click and the double
// click. Dropped are the click on our own window, the shortcut typed into a password field, the
// plain "s" without modifiers and the click during the pause.
TEST(ReproRecording, ClicksAndShortcutsWhileRecordingLandInThePrivateSidecarBesideTheSavedFile) {
  ReproFixture f;
  f.startRecording();
  f.run(0.3);
  f.click(50.4, 60.6);  // on the text of the editor's Save button
  // The lookup must finish before more presses are sent, so that the Save click is certain to be
  // events[0] below.
  f.waitForEvents(1);
  f.click(360, 260);  // on our own window: the person working Pictrove
  f.key("s", HotkeyModifiers::control());
  f.key("s", HotkeyModifiers::control(), ReproPress::Focus::password);
  f.key("s", HotkeyModifiers::none());
  f.run(0.2);
  f.recorder().pause();
  f.click(10, 10);
  f.run(0.4);
  f.recorder().resume();
  f.click(20, 30, true);
  f.click(20, 30, false, 2);
  f.waitForEvents(4);
  // Read while the recording still runs, as the upper bound for the event times checked further
  // down.
  double beforeStop = f.recorder().elapsed(f.recording().now());
  f.recorder().stop();
  EXPECT_FALSE(f.recording().repro().recorder()) << "the stage's end stops logging";
  EXPECT_EQ(f.input->stops, 1);
  f.waitUntilSaved();

  fs::path saved = f.savedRecording();
  ASSERT_FALSE(saved.empty());
  fs::path sidecar = ReproLog::sidecarURL(saved);
  struct stat info {};
  ASSERT_EQ(::stat(sidecar.c_str(), &info), 0) << "no sidecar beside " << saved;
  // The mask drops the file type bits and leaves the permissions. The log names windows and
  // controls the person used, so its owner alone may read or write it.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::optional<ReproLog> log = ReproLog::decode(readReproFile(sidecar));
  ASSERT_TRUE(log);
  EXPECT_EQ(log->width, 400);
  EXPECT_EQ(log->height, 300);
  EXPECT_TRUE(log->accessibility);
  // rfind() with position 0 can match at the very start only, which makes this a test for the
  // prefix.
  EXPECT_EQ(log->recorder.rfind("Pictrove", 0), 0u);
  // Despite its name, this field holds the description of whatever system recorded, such as the
  // Debian one in recordingWithSteps().
  EXPECT_FALSE(log->macOS.empty());
  ASSERT_EQ(log->events.size(), 4u);

  const ReproEvent& save = log->events[0];
  EXPECT_EQ(save.kind, ReproEvent::Kind::click);
  // Positions are rounded to the nearest whole number, not cut off: 50.4 becomes 50 and 60.6
  // becomes 61.
  EXPECT_EQ(save.x, 50);
  EXPECT_EQ(save.y, 61);
  EXPECT_EQ(save.inRecording, true);
  EXPECT_EQ(save.app, "gedit");
  EXPECT_EQ(save.window, "Notes.txt");
  EXPECT_EQ(save.role, "AXButton");
  EXPECT_EQ(save.title, "Save");
  const ReproEvent& shortcut = log->events[1];
  EXPECT_EQ(shortcut.kind, ReproEvent::Kind::key);
  EXPECT_EQ(shortcut.keyName, "s");
  EXPECT_EQ(shortcut.modifiers, std::vector<std::string>{"control"});
  EXPECT_EQ(log->events[2].kind, ReproEvent::Kind::rightClick);
  EXPECT_EQ(log->events[3].clickCount, 2);
  // Video time leaves the pause out.
  EXPECT_LE(save.time, shortcut.time);
  EXPECT_LT(log->events[2].time, beforeStop + 0.01);
  // Between the shortcut and the right click lie 0.2 s of recording and 0.4 s of pause. With the
  // pause left out the gap is a little over 0.2; with it counted the gap would be at least 0.6, so
  // 0.55 tells the two apart.
  EXPECT_LT(log->events[2].time - shortcut.time, 0.55) << "the paused span counts";
  ASSERT_EQ(log->apps.size(), 1u) << "one entry per program";
  EXPECT_EQ(log->apps[0].name, "gedit");
}

TEST(ReproRecording, NothingIsLoggedWithTheSettingOffOrBeforeTheRecordingRuns) {
  ReproFixture f;
  f.change([](CapturePreferences& p) { p.recording.writeReproSteps = false; });
  f.startRecording();
  // With the setting off the input isn't even started, which is stronger than starting it and
  // throwing the events away.
  EXPECT_EQ(f.input->starts, 0);
  f.run(0.2);
  f.recorder().stop();
  f.waitUntilSaved();
  EXPECT_FALSE(f.recording().repro().sidecar(f.savedRecording()));

  // On, but the stage is up and the recording hasn't started.
  ReproFixture g;
  bool ready = false;
  g.recording().stage().prepare(g.display(), [&](bool ok) { ready = ok; });
  ASSERT_TRUE(ready);
  // click() itself asserts that the input is listening, so this press does arrive; it is dropped
  // because the recording has no running time to place it at yet.
  g.click(10, 10);
  EXPECT_TRUE(g.recording().repro().recorder()->log().events.empty());
  // A start that fails leaves no pending log.
  g.recording().stage().tearDown();
  EXPECT_FALSE(g.recording().repro().recorder());
  EXPECT_FALSE(g.recording().repro().pending());
}

// Where the desktop reports no presses (Wayland keeps them to itself, as
// Settings says), the setting on writes nothing beside the recording: a file
// of steps that can't hold any is never made.
TEST(ReproRecording, WhereNothingReportsThePressesNoSidecarIsWritten) {
  ReproFixture f;
  // A second controller on the same service, driven by hand in the order the real one is:
  // recordingWillStart(), the recording, recordingDidEnd(), then recordingFinished() with the
  // file. No stage is prepared here, so the service's own controller isn't started.
  ReproController none(f.recording(), [] { return std::unique_ptr<ReproInput>(); });
  none.recordingWillStart(f.display());
  EXPECT_FALSE(none.recorder());
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(0.2);
  f.recorder().stop();
  none.recordingDidEnd();
  EXPECT_FALSE(none.pending());
  f.waitUntilSaved();
  // Just a name, with no movie behind it: the sidecar's path is worked out from the recording's
  // path.
  fs::path recording = f.fakes.folder.path() / "Unnoted.mp4";
  none.recordingFinished(recording);
  EXPECT_FALSE(fs::exists(ReproLog::sidecarURL(recording)));
  EXPECT_FALSE(none.sidecar(recording));
}

TEST(ReproRecording, WithoutTheAccessibilityBusClicksAreUnnamedAndKeysUnheard) {
  ReproFixture f;
  // The service exists already, but the fake is consulted when logging starts, so this has to come
  // before startRecording().
  f.fakes.accessibility.answers = false;
  f.startRecording();
  EXPECT_FALSE(f.input->keys);
  f.run(0.2);
  f.click(50, 60);
  // The program and window come from the window list, which needs no bus. Only the role and title
  // need the element lookup, so without it there is nothing to wait for and waitForEvents() isn't
  // called.
  ASSERT_EQ(f.recording().repro().recorder()->log().events.size(), 1u) << "added at once, no lookup";
  const ReproEvent& e = f.recording().repro().recorder()->log().events[0];
  EXPECT_EQ(e.app, "gedit");
  EXPECT_FALSE(e.role);
  EXPECT_FALSE(e.title);
  f.recorder().stop();
  f.waitUntilSaved();
  auto log = f.sidecarOf(f.savedRecording());
  ASSERT_TRUE(log);
  EXPECT_FALSE(log->accessibility);
}

TEST(ReproRecording, AnAreaRecordingKeepsNothingOfWhatLayOutsideIt) {
  ReproFixture f;
  RecordingTarget area = RecordingTarget::area(f.fakes.screen.displayList.front(), Rect(100, 100, 200, 100));
  // start() is called without a stage, so logging is started by hand, and ended by hand below.
  f.recording().repro().recordingWillStart(area);
  ASSERT_FALSE(f.recorder().start(area));
  f.run(0.2);
  f.click(300, 150);  // the right edge
  f.click(150, 120);
  f.waitForEvents(2);
  // This refers into the recorder's own log, so the checks stand before recordingDidEnd(), which
  // lets go of that recorder.
  const auto& events = f.recording().repro().recorder()->log().events;
  // Positions are relative to the area: 300 - 100 = 200. The area is 200 wide, so its columns run
  // from 0 to 199 and the right edge already counts as outside. Such a click keeps its place and
  // time but loses the program, window and role. The second click is inside, at 150 - 100 = 50 and
  // 120 - 100 = 20.
  EXPECT_EQ(events[0].x, 200);
  EXPECT_EQ(events[0].inRecording, false);
  EXPECT_FALSE(events[0].app || events[0].bundleID || events[0].window || events[0].role);
  EXPECT_EQ(events[1].x, 50);
  EXPECT_EQ(events[1].y, 20);
  EXPECT_EQ(events[1].title, "Save");
  f.recorder().stop();
  f.recording().repro().recordingDidEnd();
  f.waitUntilSaved();
}

TEST(ReproRecording, ASidecarNameAlreadyTakenIsLeftAsItWasAndTheToastSaysSo) {
  ReproFixture f;
  ReproController other(f.recording(), [&f] { return std::unique_ptr<ReproInput>(new FakeReproInput(f.input)); });
  other.recordingWillStart(f.display());
  ASSERT_FALSE(f.recorder().start(f.display()));
  f.run(0.2);
  f.recorder().stop();
  other.recordingDidEnd();
  // Between the end of logging and the finished file the log waits here, since the sidecar's name
  // depends on where the recording is saved.
  ASSERT_TRUE(other.pending());
  f.waitUntilSaved();

  fs::path recording = f.fakes.folder.path() / "Taken.mp4";
  write(ReproLog::sidecarURL(recording), "theirs");
  other.recordingFinished(recording);
  EXPECT_EQ(readReproFile(ReproLog::sidecarURL(recording)), "theirs");
  EXPECT_EQ(f.toast.currentMessage(), "Couldn't write the repro steps for Taken.mp4.");
  // The log is dropped after the failed write, so it can't end up beside a later recording.
  EXPECT_FALSE(other.pending());
}

TEST(ReproSidecars, FollowTheirRecordingWithoutEverReplacingAnotherOne) {
  ReproFixture f;
  fs::path a = f.fakes.folder.path() / "a" / "Clip.mp4", b = f.fakes.folder.path() / "b" / "Clip.mp4";
  write(ReproLog::sidecarURL(a), "steps");
  fs::create_directories(b.parent_path());

  // The last argument chooses between copying (false) and moving (true): after this call both
  // sidecars exist, while the successful move below leaves just the new one.
  ReproController::carrySidecar(a, b, false);
  EXPECT_EQ(readReproFile(ReproLog::sidecarURL(b)), "steps");
  EXPECT_TRUE(fs::exists(ReproLog::sidecarURL(a)));

  // A sidecar already at the new name stays; the held one stays behind.
  write(ReproLog::sidecarURL(a), "newer");
  ReproController::carrySidecar(a, b, true);
  EXPECT_EQ(readReproFile(ReproLog::sidecarURL(b)), "steps");
  EXPECT_EQ(readReproFile(ReproLog::sidecarURL(a)), "newer");

  fs::remove(ReproLog::sidecarURL(b));
  ReproController::carrySidecar(a, b, true);
  EXPECT_EQ(readReproFile(ReproLog::sidecarURL(b)), "newer");
  EXPECT_FALSE(fs::exists(ReproLog::sidecarURL(a)));
  // Without a sidecar nothing happens, and removing one that's gone is quiet.
  ReproController::carrySidecar(a, f.fakes.folder.path() / "c" / "Clip.mp4", false);
  // The target folder isn't made either when there is no sidecar to carry.
  EXPECT_FALSE(fs::exists(f.fakes.folder.path() / "c"));
  ReproController::removeSidecar(b);
  ReproController::removeSidecar(b);
  EXPECT_FALSE(fs::exists(ReproLog::sidecarURL(b)));

  // A history entry whose file moved away finds the sidecar beside its copy.
  HistoryEntry entry;
  // Neither movie exists. The lookup by entry tries the sidecar beside `path` and then the one
  // beside `copyPath`, and the sidecar alone is enough for it to be found.
  entry.path = (f.fakes.folder.path() / "gone" / "Clip.mp4").string();
  entry.copyPath = (f.fakes.folder.path() / "copy" / "Clip.mp4").string();
  EXPECT_FALSE(f.recording().repro().sidecar(entry));
  write(ReproLog::sidecarURL(*entry.copyPath), "x");
  EXPECT_EQ(f.recording().repro().sidecar(entry), ReproLog::sidecarURL(*entry.copyPath));
}

TEST(ReproSidecars, CaptionsPreferWebVTTAndALengthNeedsAMovie) {
  ReproFixture f;
  fs::path movie = f.fakes.folder.path() / "Talk.mp4";
  EXPECT_TRUE(ReproController::captions(movie).empty());
  // Caption files are matched by the movie's name with another extension. The movie itself isn't
  // there yet, so captions() doesn't depend on it.
  write(f.fakes.folder.path() / "Talk.srt", "1\n00:00:01,000 --> 00:00:02,000\nfrom srt\n");
  ASSERT_EQ(ReproController::captions(movie).size(), 1u);
  EXPECT_EQ(ReproController::captions(movie)[0].text(), "from srt");
  write(f.fakes.folder.path() / "Talk.vtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nfrom vtt\n");
  EXPECT_EQ(ReproController::captions(movie)[0].text(), "from vtt");
  // A .vtt that isn't UTF-8 is passed over.
  write(f.fakes.folder.path() / "Talk.vtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n\xff\xfe\n");
  EXPECT_EQ(ReproController::captions(movie)[0].text(), "from srt");

  write(movie, "not a movie");
  EXPECT_FALSE(ReproController::duration(movie));
  writeMovie(f.fakes.folder.path() / "Real.mp4", 1.0);
  ASSERT_TRUE(ReproController::duration(f.fakes.folder.path() / "Real.mp4"));
  // The tolerance leaves room for the length being rounded to whole frames.
  EXPECT_NEAR(*ReproController::duration(f.fakes.folder.path() / "Real.mp4"), 1.0, 0.1);
}

TEST(ReproSidecars, TheModelCarriesThemWithHeldRecordingsAndDeletesThemOnDiscard) {
  CaptureServiceFixture f;
  // The held folder has to exist before the movie is written into it.
  fs::create_directories(f.fakes.heldFolder());
  fs::path held = f.fakes.heldFolder() / "Recording.mp4";
  writeMovie(held, 0.5);
  write(ReproLog::sidecarURL(held), "steps");
  CaptureItem item;
  item.id = Uuid::random();
  item.url = held;
  item.kind = CaptureKind::recording;
  // Saving a held recording moves it to its final place, and the sidecar must go along: it is
  // found beside the new file and gone from the old one.
  std::optional<CaptureItem> saved = f.capture().save(item);
  ASSERT_TRUE(saved);
  EXPECT_EQ(readReproFile(ReproLog::sidecarURL(saved->url)), "steps");
  EXPECT_FALSE(fs::exists(ReproLog::sidecarURL(held)));

  fs::path other = f.fakes.heldFolder() / "Other.mp4";
  writeMovie(other, 0.5);
  write(ReproLog::sidecarURL(other), "steps");
  item.url = other;
  f.capture().discardIfHeld(item);
  EXPECT_FALSE(fs::exists(other));
  EXPECT_FALSE(fs::exists(ReproLog::sidecarURL(other)));
}

// A sidecar of two steps beside a one-second movie.
fs::path recordingWithSteps(ReproFixture& f, const std::string& name = "Demo.mp4") {
  fs::path movie = f.fakes.folder.path() / "rec" / name;
  fs::create_directories(movie.parent_path());
  // The steps at 0.2 s and 0.6 s both lie within this one second, so each has a frame to be
  // pictured from.
  writeMovie(movie, 1.0);
  ReproLog log;
  log.startedAt = f.fakes.now;
  log.macOS = "Debian GNU/Linux 12 (bookworm)";
  log.recorder = "Pictrove 1.0";
  log.width = 320;
  log.height = 240;
  log.accessibility = true;
  ReproEvent click;
  click.time = 0.2;
  click.clickCount = 1;
  click.x = 10;
  click.y = 20;
  click.inRecording = true;
  click.app = "gedit";
  click.role = "AXButton";
  click.title = "Open";
  log.add(click, ReproApp{"gedit", std::string("gedit"), std::nullopt});
  // The same event is changed and added again, so the program, role and click count carry over
  // from the first step.
  click.time = 0.6;
  click.x = 200;
  click.y = 100;
  click.title = "Save";
  log.add(click, ReproApp{"gedit", std::string("gedit"), std::nullopt});
  write(ReproLog::sidecarURL(movie), log.encoded());
  return movie;
}

TEST(ReproWindow, ASidecarOpensOneWindowPerRecordingAndMissingOrDamagedStepsAlert) {
  ReproFixture f;
  std::vector<std::pair<std::string, bool>> asked;
  bool openSettings = false;
  // The answer is read through a reference at each call, so setting `openSettings` later changes
  // what the next alert returns. `offer` tells whether the alert may lead to Settings.
  f.recording().repro().askNoSteps = [&](const std::string& message, const std::string& informative, bool offer) {
    asked.emplace_back(message + " | " + informative, offer);
    return openSettings;
  };
  fs::path movie = recordingWithSteps(f);
  f.recording().repro().show(movie);
  ReproSession* session = f.recording().repro().session(movie);
  ASSERT_TRUE(session);
  EXPECT_TRUE(asked.empty());
  session->setTitle("Edited");
  f.recording().repro().show(movie);
  EXPECT_EQ(f.recording().repro().session(movie), session) << "the same window, edits kept";
  EXPECT_EQ(session->title(), "Edited");
  ASSERT_EQ(session->steps().steps.size(), 2u);

  // Damaged, then missing: the alert, with the wording of the setting.
  fs::path damaged = f.fakes.folder.path() / "rec" / "Damaged.mp4";
  // This is well-formed JSON but doesn't decode as a log, and show() then gives the same alert as
  // for a missing sidecar.
  write(ReproLog::sidecarURL(damaged), R"({"version": 1, "events": [{"kind": "hover", "time": 1}]})");
  f.recording().repro().show(damaged);
  fs::path missing = f.fakes.folder.path() / "rec" / "Missing.mp4";
  // Turned off after the damaged case on purpose: the wording depends on the setting at the moment
  // of asking, not on how the recording was made. Only this second alert offers Settings, and its
  // answer of true accounts for the one showing counted below.
  f.change([](CapturePreferences& p) { p.recording.writeReproSteps = false; });
  openSettings = true;
  f.recording().repro().show(missing);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].first,
            "No repro steps for this recording | Pictrove writes repro steps for recordings made while Write repro "
            "steps is on. This one was made before, or the steps file was moved.");
  EXPECT_FALSE(asked[0].second);
  EXPECT_EQ(asked[1].first,
            "No repro steps for this recording | Turn on Write repro steps in Settings, Recording, then record the "
            "problem again.");
  EXPECT_TRUE(asked[1].second);
  EXPECT_EQ(f.recordingSettingsShown, 1);
  EXPECT_FALSE(f.recording().repro().session(damaged));
}

TEST(ReproWindow, SaveReportWritesOnePicturePerStepAndTheReportIntoANewFolder) {
  ReproFixture f;
  fs::path movie = recordingWithSteps(f, "Save fails.mp4");
  ReproSession session(movie, *ReproLog::decode(readReproFile(ReproLog::sidecarURL(movie))), f.recording());
  fs::path parent = f.fakes.folder.path() / "reports";
  fs::create_directories(parent);
  std::optional<fs::path> chosen = parent;
  // `chosen` is captured by reference, so resetting it further down makes the same hook act as a
  // cancelled question.
  session.chooseFolder = [&](const QString&, const fs::path& startIn) {
    EXPECT_EQ(startIn, movie.parent_path());
    return chosen;
  };
  std::vector<fs::path> revealed;
  session.reveal = [&](const fs::path& p) { revealed.push_back(p); };
  // The pictures and report are written after saveReport() returns, so the event loop is turned
  // until the save ends, for up to 20 seconds.
  auto saveAndWait = [&] {
    session.saveReport();
    QTRY_VERIFY_WITH_TIMEOUT(!session.isSaving(), 20000);
  };
  session.setTitle("Save fails: a/b");
  saveAndWait();
  // Characters unfit for a folder name become dashes, so "Save fails: a/b" turns into "Save fails-
  // a-b" before " bug report" is added. The report's text keeps the title as typed.
  fs::path folder = parent / "Save fails- a-b bug report";
  ASSERT_TRUE(fs::is_directory(folder)) << session.status().value_or("no status");
  EXPECT_EQ(session.status(), "Saved Save fails- a-b bug report in reports.");
  EXPECT_EQ(revealed, std::vector<fs::path>{folder});
  for (const char* picture : {"Step 1.png", "Step 2.png"}) {
    QImage image(QString::fromStdString((folder / picture).string()));
    EXPECT_EQ(image.size(), QSize(320, 240)) << picture;
    EXPECT_EQ(runProgram("/usr/bin/pngcheck", {(folder / picture).string()}).status, 0) << picture;
  }
  std::string report = readReproFile(folder / "Bug report.md");
  EXPECT_NE(report.find("Save fails: a/b"), std::string::npos) << report;
  EXPECT_NE(report.find("Step 1.png"), std::string::npos) << report;
  EXPECT_NE(report.find("Debian GNU/Linux 12 (bookworm)"), std::string::npos) << report;
  // The log's field is called macOS, and that name must not show up in a report about another
  // system.
  EXPECT_EQ(report.find("macOS"), std::string::npos) << report;

  // Again: a second folder. Then a title of blanks names it after the steps.
  saveAndWait();
  EXPECT_TRUE(fs::exists(parent / "Save fails- a-b bug report 2" / "Bug report.md"));
  session.setTitle("   ");
  saveAndWait();
  EXPECT_TRUE(fs::exists(parent / (ReproReport::suggestedTitle(session.steps()) + " bug report") / "Bug report.md"));

  // Cancelled: nothing changes.
  std::size_t before = ModelFixture::files(parent).size();
  std::optional<std::string> status = session.status();
  chosen.reset();
  session.saveReport();
  EXPECT_FALSE(session.isSaving());
  EXPECT_EQ(ModelFixture::files(parent).size(), before);
  EXPECT_EQ(session.status(), status);
}

TEST(ReproWindow, TicketsTakeTheReadmesNextIdOnceAndAStrangeReadmeGivesTheHint) {
  ReproFixture f;
  fs::path movie = recordingWithSteps(f);
  ReproSession session(movie, *ReproLog::decode(readReproFile(ReproLog::sidecarURL(movie))), f.recording());
  fs::path board = f.fakes.folder.path() / "todos" / "pictrove", column = board / "backlog";
  fs::create_directories(column);
  session.chooseFolder = [&](const QString&, const fs::path&) { return std::optional<fs::path>(column); };
  session.reveal = [](const fs::path&) {};
  session.setTitle("Save fails");

  // A README that is a FIFO nobody writes to: read as no README, at once.
  ASSERT_EQ(::mkfifo((board / "README.md").c_str(), 0600), 0);
  session.saveTicket();
  EXPECT_EQ(session.status(), "Type a ticket id such as ptv-036 first.");
  EXPECT_TRUE(ModelFixture::files(column).empty());
  fs::remove(board / "README.md");

  write(board / "README.md", "# Pictrove\n\nNext free id: ptv-041\n");
  session.saveTicket();
  QTRY_VERIFY_WITH_TIMEOUT(!session.isSaving(), 20000);
  ASSERT_TRUE(session.status()) ;
  EXPECT_NE(session.status()->find("with the next free id"), std::string::npos) << *session.status();
  // The id read from the README is kept in the session. The next save therefore uses ptv-041
  // again, finds its folder and stops, instead of making a second ticket.
  EXPECT_EQ(session.ticketID(), "ptv-041");
  auto made = ModelFixture::files(column);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(fs::exists(made[0] / "issue.md"));
  EXPECT_TRUE(fs::exists(made[0] / "step-1.png"));

  // The same id again writes nothing.
  session.saveTicket();
  EXPECT_EQ(session.status(), made[0].filename().string() + " is already there. Pick another ticket id.");
  EXPECT_EQ(ModelFixture::files(column).size(), 1u);
}

// Without a test's answer the folder comes from the desktop's question and
// the route's name from a panel, each answered after the save returns; an
// answer once the window went writes nothing.
TEST(ReproWindow, TheFolderAndFileAreAskedForWithoutWaitingForTheAnswer) {
  ReproFixture f;
  fs::path movie = recordingWithSteps(f);
  ReproSession session(movie, *ReproLog::decode(readReproFile(ReproLog::sidecarURL(movie))), f.recording());
  session.reveal = [](const fs::path&) {};
  fs::path parent = f.fakes.folder.path() / "reports";
  fs::create_directories(parent);
  FakeFolderChooser& chooser = f.fakes.folderChooser;
  {
    auto window = std::make_unique<QWidget>();
    session.window = window.get();
    session.saveReport();
    ASSERT_EQ(chooser.pending.size(), 1u);
    EXPECT_EQ(chooser.asked[0].title, "Choose where the bug report folder goes.");
    EXPECT_EQ(chooser.asked[0].start, movie.parent_path());
    EXPECT_FALSE(session.isSaving());
    // The window goes while the question is still open, and the answer arrives after it. The
    // session has to notice that before it touches the window or writes.
    window.reset();
    chooser.pending[0]({FolderChooser::Outcome::chosen, parent});
    EXPECT_FALSE(session.isSaving());
    EXPECT_TRUE(ModelFixture::files(parent).empty());
  }
  QWidget window;
  session.window = &window;
  session.saveReport();
  // The fake keeps the first question in its list, so the new one is at index 1.
  ASSERT_EQ(chooser.pending.size(), 2u);
  chooser.pending[1]({FolderChooser::Outcome::chosen, parent});
  QTRY_VERIFY_WITH_TIMEOUT(!session.isSaving(), 20000);
  ASSERT_EQ(ModelFixture::files(parent).size(), 1u);
  EXPECT_TRUE(fs::exists(ModelFixture::files(parent)[0] / "Bug report.md"));

  session.setOutput(ReproOutput::playwright);
  session.savePlaywright();
  auto* panel = window.findChild<QFileDialog*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
  fs::path route = parent / "route.ts";
  // Sends the panel's own signal in place of a person's choice. The file is compared right after,
  // so the route is written within this call, unlike the report, which needs waiting for.
  Q_EMIT panel->fileSelected(QString::fromStdString(route.string()));
  EXPECT_EQ(readReproFile(route), session.text());
  EXPECT_EQ(session.status(), "Saved route.ts.");
}

TEST(ReproWindow, TheRouteFileNeverReplacesOneAndCopyTakesTheShownText) {
  ReproFixture f;
  fs::path movie = recordingWithSteps(f);
  ReproSession session(movie, *ReproLog::decode(readReproFile(ReproLog::sidecarURL(movie))), f.recording());
  session.setOutput(ReproOutput::playwright);
  fs::path route = f.fakes.folder.path() / "route.ts";
  write(route, "mine");
  session.chooseFile = [&](const std::string&) { return std::optional<fs::path>(route); };
  session.savePlaywright();
  EXPECT_EQ(readReproFile(route), "mine");
  // A taken name and a failed write share one message, and the existing file keeps its content.
  // Once it is removed, the same choice succeeds.
  EXPECT_EQ(session.status(), "route.ts already exists or can't be written. Pick another name.");
  fs::remove(route);
  session.savePlaywright();
  EXPECT_EQ(readReproFile(route), session.text());
  EXPECT_EQ(session.status(), "Saved route.ts.");

  session.setOutput(ReproOutput::ticket);
  // No ticket id has been set in this session, so the heading shows NEW where the id would stand.
  EXPECT_NE(session.text().find("# NEW \u00B7 "), std::string::npos) << "an empty id previews as new";
  session.copy();
  EXPECT_EQ(f.fakes.clipboard.text, session.text());
  EXPECT_EQ(session.status(), "Copied.");
}

}  // namespace
}  // namespace pictrove
