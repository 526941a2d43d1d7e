// The trim window, the export window and the recording extras of the model,
// on real clips made by ffmpeg and a fake preview player.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "App/Recording/RecordingService.h"
#include "App/Export/ExportWindow.h"
#include "Platform/Fake/FakeDesktopNotifications.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Trim/Filmstrip.h"
#include "App/Trim/TrimWindow.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/RecordingServiceFixture.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

// Stands in for the player and only records what it is told. Playing does not move the position;
// just a seek or the test itself does, so no test depends on real playback time.
struct FakePreviewPlayer final : PreviewPlayer {
  struct Log {
    int plays = 0, pauses = 0;
    std::vector<double> seeks;
    double position = 0;
  };
  // Shared because the session takes ownership of the player: the test keeps its own pointer to
  // the log and can read it, or change the position, after the player was moved away.
  std::shared_ptr<Log> log = std::make_shared<Log>();
  void play() override { ++log->plays; }
  void pause() override { ++log->pauses; }
  void seek(double seconds) override {
    log->seeks.push_back(seconds);
    log->position = seconds;
  }
  double position() const override { return log->position; }
  QWidget* surface(QWidget* parent) override { return new QWidget(parent); }
};

// ffmpeg's test picture at 30 fps, H.264.
std::filesystem::path makeClip(const std::filesystem::path& file, double seconds, int width = 320, int height = 240) {
  // ffmpeg does not create missing folders, so the parent is made first. A failed run is reported
  // with ffmpeg's own error text, and the path is returned all the same.
  std::filesystem::create_directories(file.parent_path());
  ProgramRun run = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                                  "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) +
                                                      ":rate=30:duration=" + std::to_string(seconds),
                                                  "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                                  file.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  return file;
}

// Keeps the event loop running while it waits, which answers queued to the GUI thread need in
// order to arrive. It returns as soon as the condition holds, so the long default costs time only
// on failure.
template <class Condition>
bool waitFor(Condition condition, int milliseconds = 20000) {
  return QTest::qWaitFor(condition, milliseconds);
}

// Hidden windows are left out, because a closed window can still be among the top-level widgets
// until Qt deletes it.
std::vector<TrimWindow*> trimWindows() {
  std::vector<TrimWindow*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<TrimWindow*>(widget); window != nullptr && window->isVisible())
      windows.push_back(window);
  return windows;
}

// Hands back the new player's log through the reference, replacing whatever log the caller held.
// The default movie does not exist, which is enough for tests of the range and the playhead; a
// test of the pictures passes a real clip.
std::unique_ptr<TrimSession> session(double duration, std::optional<double> rate,
                                      std::shared_ptr<FakePreviewPlayer::Log>& log,
                                      const std::filesystem::path& movie = "/nonexistent/Demo.mp4",
                                      TrimSession::Purpose purpose = TrimSession::Purpose::savedRecording) {
  auto player = std::make_unique<FakePreviewPlayer>();
  log = player->log;
  return std::make_unique<TrimSession>(movie, duration, rate, purpose, std::move(player));
}

// At 30 fps a handle lands on whole frames: 2.01 s is frame 60.3, so the start becomes frame 60,
// at 2.0 s. Close to either end it sticks to the end itself, as 0.1 goes to 0 and 9.9 to 10. With
// the end at 5, a start asked for at 9 stops at 4.5, which is frame 135.
TEST(TrimSession, HandlesSnapAndShowTheKeptEdgesPaused) {
  std::shared_ptr<FakePreviewPlayer::Log> log;
  auto s = session(10, 30, log);
  EXPECT_EQ(s->trim().start, 0);
  EXPECT_EQ(s->trim().end, 10);

  s->moveStart(0.1);
  EXPECT_EQ(s->trim().start, 0);
  s->moveStart(2.01);
  EXPECT_DOUBLE_EQ(s->trim().start, 2.0);
  EXPECT_EQ(log->seeks.back(), 2.0);
  s->moveEnd(9.9);
  EXPECT_EQ(s->trim().end, 10);
  EXPECT_NEAR(log->seeks.back(), 10 - 1.0 / 30, 1e-9);  // the last picture kept
  s->moveEnd(5);
  s->moveStart(9);  // past the end: half a second before it, on a whole frame
  EXPECT_NEAR(s->trim().start, 4.5, 1e-9);
  EXPECT_FALSE(s->playing());

  // A clip without a known rate is treated as 30 fps, and a rate of 1000 is held down to 240.
  auto noRate = session(2, std::nullopt, log);
  EXPECT_EQ(noRate->trim().frameRate, 30);
  EXPECT_EQ(session(2, 1000, log)->trim().frameRate, 240);
}

// The range is 2 to 6 s. Play seeks to 2 when the playhead lies outside it and otherwise goes on
// from where it is, as at 4. The ticks are called by hand with the times a player would report.
TEST(TrimSession, PlaysInsideTheRangeAndLoopsBackAtItsEnd) {
  std::shared_ptr<FakePreviewPlayer::Log> log;
  auto s = session(10, 30, log);
  s->moveStart(2);
  s->moveEnd(6);
  s->pause(7);  // outside the range: play starts at the start
  s->togglePlay();
  EXPECT_TRUE(s->playing());
  EXPECT_EQ(log->seeks.back(), 2);
  s->tick(4);
  EXPECT_EQ(s->current(), 4);
  s->togglePlay();
  s->togglePlay();  // inside: from the playhead
  EXPECT_EQ(log->seeks.back(), 4);
  int plays = log->plays;
  // Half a frame is about 0.0167 s and this time is about 0.0133 s before the end, so it counts as
  // the end. The playhead goes back to 2 and the player is told to play once more.
  s->tick(6 - 0.4 / 30);  // within half a frame of the end
  EXPECT_EQ(s->current(), 2);
  EXPECT_EQ(log->plays, plays + 1);
  // A player may have no valid time to report; NaN must leave the playhead where it was.
  s->tick(std::nan(""));
  EXPECT_EQ(s->current(), 2);

  // Closed, it no longer follows the player.
  s->close();
  // The player's position is moved behind the session's back. Three tick intervals are time enough
  // for a timer still running to pick up the 5.
  log->position = 5;
  QTest::qWait(3 * TrimSession::tickInterval);
  EXPECT_EQ(s->current(), 2);
}

TEST(TrimSession, TheFilmstripHoldsTenSmallUprightPictures) {
  TemporaryFolder folder;
  auto movie = makeClip(folder.path() / "wide.mp4", 2, 640, 360);
  std::shared_ptr<FakePreviewPlayer::Log> log;
  auto s = session(2, 30, log, movie);
  // The wait counts only signals that come while it runs, so the pictures must arrive through the
  // event loop after the session has been made.
  QSignalSpy loaded(s.get(), &TrimSession::framesLoaded);
  ASSERT_TRUE(loaded.wait(20000));
  ASSERT_EQ(s->frames().size(), 10u);
  // The 640 by 360 picture is scaled to a width of 240 and keeps its shape: 240 × 360 / 640 = 135.
  EXPECT_EQ(s->frames().front().size(), QSize(240, 135));
}

TEST(TrimWindow, UnreadableFilesAnswerNothingAndShowNoWindow) {
  TemporaryFolder folder;
  auto text = folder.path() / "notes.mp4";
  std::ofstream(text) << "no movie";
  bool answered = false;
  // Starts with a range in it, so that an empty value afterwards can only come from the answer.
  std::optional<RecordingTrim> range{RecordingTrim(1, 30)};
  TrimWindow::ask(text, TrimSession::Purpose::savedRecording, [&](std::optional<RecordingTrim> r) {
    answered = true;
    range = r;
  }, [](const std::filesystem::path&) { return std::make_unique<FakePreviewPlayer>(); });
  ASSERT_TRUE(waitFor([&] { return answered; }));
  EXPECT_FALSE(range);
  EXPECT_TRUE(trimWindows().empty());
}

// The outer optional tells whether the callback ran at all, the inner one whether it brought a
// range. Leaving without saving is therefore an answer that holds nothing, not a missing answer.
struct Asked {
  std::optional<std::optional<RecordingTrim>> answer;
  TrimWindow* window = nullptr;
};

// The callback writes to the caller's object by reference, long after this function has returned,
// so that object must live until the window has answered. The returned copy does not receive a
// later answer. Any window still visible from before would be taken for the new one, so callers
// wait until none is left.
Asked ask(const std::filesystem::path& movie, TrimSession::Purpose purpose, Asked& asked) {
  TrimWindow::ask(movie, purpose, [&asked](std::optional<RecordingTrim> r) { asked.answer = r; },
                  [](const std::filesystem::path&) { return std::make_unique<FakePreviewPlayer>(); });
  EXPECT_TRUE(waitFor([] { return !trimWindows().empty(); }));
  asked.window = trimWindows().empty() ? nullptr : trimWindows().front();
  return asked;
}

// Save without touching a handle answers the whole recording, not an empty answer. Cancel, Escape
// and closing the window must each run the callback too, with no range in it, or whoever asked
// would wait for ever.
TEST(TrimWindow, SaveAnswersTheRangeAndEveryOtherWayOutAnswersNothing) {
  TemporaryFolder folder;
  auto movie = makeClip(folder.path() / "Demo.mp4", 3);
  {
    Asked asked;
    ask(movie, TrimSession::Purpose::savedRecording, asked);
    ASSERT_NE(asked.window, nullptr);
    EXPECT_EQ(asked.window->windowTitle(), "Trim Demo");
    EXPECT_EQ(asked.window->note(), "Save writes a new file, \"Demo trimmed.mp4\". This recording stays as it is.");
    EXPECT_EQ(asked.window->startText(), "Start 0:00.0");
    QTest::mouseClick(asked.window->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(asked.answer && *asked.answer);
    EXPECT_TRUE((*asked.answer)->isWholeRecording());
    // The next window is found as the first visible one, so this one has to be gone before another
    // is opened.
    EXPECT_TRUE(waitFor([] { return trimWindows().empty(); }));
  }
  struct Way {
    const char* name;
    std::function<void(TrimWindow&)> leave;
  };
  for (const Way& way : {Way{"Cancel", [](TrimWindow& w) { QTest::mouseClick(w.cancelButton(), Qt::LeftButton); }},
                         Way{"Escape", [](TrimWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
                         Way{"close", [](TrimWindow& w) { w.close(); }}}) {
    Asked asked;
    ask(movie, TrimSession::Purpose::newRecording, asked);
    ASSERT_NE(asked.window, nullptr);
    EXPECT_EQ(asked.window->windowTitle(), "Trim Recording");
    // Qt matches shortcuts only in the active window, so the window is made active before Escape
    // is sent to it.
    asked.window->activateWindow();
    QApplication::setActiveWindow(asked.window);
    way.leave(*asked.window);
    ASSERT_TRUE(asked.answer) << way.name;
    EXPECT_FALSE(*asked.answer) << way.name;
    EXPECT_TRUE(waitFor([] { return trimWindows().empty(); })) << way.name;
  }
}

// The strip is worked with real mouse events. A pointer that grabs a handle 6 points from its edge
// keeps that distance, so letting go at w / 2 + 6 puts the start at the middle of the strip, 2 s
// into the 4 s clip. The tolerance is one frame for the snapping plus 5 / w seconds, a little more
// than one point of the strip.
TEST(TrimWindow, HandlesDragAndClicksPauseWithinTheRange) {
  TemporaryFolder folder;
  auto movie = makeClip(folder.path() / "Demo.mp4", 4);
  Asked asked;
  ask(movie, TrimSession::Purpose::savedRecording, asked);
  ASSERT_NE(asked.window, nullptr);
  TrimWindow& window = *asked.window;
  Filmstrip& strip = *window.filmstrip();
  TrimSession& s = window.session();
  const int w = strip.width(), mid = strip.height() / 2;
  ASSERT_GT(w, 100);

  // The start handle dragged to the middle, the end handle from the far right to three quarters.
  QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(6, mid));
  QTest::mouseMove(&strip, QPoint(w / 2 + 6, mid));
  QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(w / 2 + 6, mid));
  EXPECT_NEAR(s.trim().start, s.trim().duration / 2, 1.0 / 30 + 5.0 / w);
  QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(w - 6, mid));
  // The pointer holds the end handle by its middle, 6 points before its right edge.
  QTest::mouseMove(&strip, QPoint(w * 3 / 4 - 6, mid));
  QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(w * 3 / 4 - 6, mid));
  EXPECT_NEAR(s.trim().end, s.trim().duration * 3 / 4, 1.0 / 30 + 5.0 / w);
  EXPECT_EQ(window.lengthText().left(7), "Length ");

  // The kept range now runs from the middle to three quarters. A click at an eighth lies before it
  // and one near the right edge behind it, so the playhead goes to the nearer edge of the range.
  QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(w / 8, mid));
  EXPECT_EQ(s.current(), s.trim().start);
  QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(w - 20, mid));
  EXPECT_EQ(s.current(), s.trim().end);

  EXPECT_EQ(window.playButton()->toolTip(), "Play (Space)");
  QTest::mouseClick(window.playButton(), Qt::LeftButton);
  EXPECT_TRUE(s.playing());
  EXPECT_EQ(window.playButton()->toolTip(), "Pause (Space)");
  QTest::mouseClick(window.playButton(), Qt::LeftButton);
  EXPECT_FALSE(s.playing());

  // Dragging the end to the far right puts it exactly on the duration.
  QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(int(strip.endX()) - 6, mid));
  QTest::mouseMove(&strip, QPoint(w + 40, mid));
  QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(w + 40, mid));
  EXPECT_EQ(s.trim().end, s.trim().duration);
  QTest::mouseClick(window.saveButton(), Qt::LeftButton);
  ASSERT_TRUE(asked.answer && *asked.answer);
  EXPECT_NEAR((*asked.answer)->start, s.trim().duration / 2, 0.1);
}

// The recording service with a recording "Demo.mp4" in a folder of its own.
class RecordingExtras : public ::testing::Test {
 protected:
  // Trimming is turned on because trimRecording opens its window only with this preference set.
  // The preview player is replaced before any window can ask for one, and makeClip creates the
  // Movies folder along with the clip.
  void SetUp() override {
    fixture.recording().makePreviewPlayer = [](const std::filesystem::path&) {
      return std::make_unique<FakePreviewPlayer>();
    };
    fixture.change([](CapturePreferences& p) { p.recording.trimBeforeSaving = true; });
    movies = fixture.fakes.folder.path() / "Movies";
    movie = makeClip(movies / "Demo.mp4", 2);
  }
  // Runs before the fixture's members are destroyed, so a window a failed test left open gives its
  // answer while the service is still there, and the next test does not find it.
  void TearDown() override {
    for (TrimWindow* window : trimWindows()) window->close();
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& file : ModelFixture::files(movies)) out.push_back(file.filename());
    return out;
  }

  RecordingServiceFixture fixture;
  std::filesystem::path movies, movie;
  // Refers into the fixture, so it has to stay declared after it: members are initialised in the
  // order of their declaration.
  std::vector<std::filesystem::path>& revealed = fixture.revealed;
};

TEST_F(RecordingExtras, TrimmingASavedRecordingWritesNumberedCopiesAndNothingForTheWholeRange) {
  RecordingService& recording = fixture.recording();
  std::string before = slurp(movie);
  // The same recording is trimmed twice from 0.5 s on. The first copy takes the plain name, the
  // second finds it in use and gets the number 2.
  for (std::string expected : {"Demo trimmed.mp4", "Demo trimmed 2.mp4"}) {
    recording.trimRecording(movie);
    ASSERT_TRUE(waitFor([] { return !trimWindows().empty(); }));
    TrimWindow* window = trimWindows().front();
    window->session().moveStart(0.5);
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    // The file and its history entry are waited for together, since the file can be there before
    // the entry is.
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(movies / expected) && !fixture.history().entries.empty() &&
                                      fixture.history().entries.front().path == (movies / expected).string(); }));
  }
  EXPECT_EQ(slurp(movie), before);
  std::size_t remembered = fixture.history().entries.size();

  // Saving the whole 2 s would only duplicate the recording, so no file, no history entry and no
  // alert may follow. Nothing signals that nothing happened, hence the fixed wait before looking.
  recording.trimRecording(movie);
  ASSERT_TRUE(waitFor([] { return !trimWindows().empty(); }));
  QTest::mouseClick(trimWindows().front()->saveButton(), Qt::LeftButton);
  QTest::qWait(300);
  // The numbered copy comes first because a space sorts before a dot.
  EXPECT_EQ(names(), (std::vector<std::string>{"Demo trimmed 2.mp4", "Demo trimmed.mp4", "Demo.mp4"}));
  EXPECT_EQ(fixture.history().entries.size(), remembered);
  EXPECT_TRUE(fixture.fakes.alerts.shown.empty());

  // With the preference off the request opens no window but explains in a toast where to turn
  // trimming on.
  fixture.change([](CapturePreferences& p) { p.recording.trimBeforeSaving = false; });
  recording.trimRecording(movie);
  QTest::qWait(200);
  EXPECT_TRUE(trimWindows().empty());
  QWidget* toast = fixture.toast.current();
  ASSERT_NE(toast, nullptr);
  QStringList texts;
  for (QLabel* label : toast->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Turn on Trim recordings before saving in Settings, Recording.")) << texts.join("|").toStdString();
}

// Save GIF says where the GIF went; its folder opens only from the notice.
TEST_F(RecordingExtras, SaveGIFWritesBesideTheRecordingRemembersAndSaysWhere) {
  RecordingService& recording = fixture.recording();
  // Gives an empty text while the history has no entry, so the condition can be asked from the
  // start without reading the front of an empty list.
  auto newest = [&] { return fixture.history().entries.empty() ? std::string() : fixture.history().entries.front().path; };
  for (std::string name : {"Demo medium.gif", "Demo medium 2.gif"}) {
    recording.saveGIF(movie, GIFPreset::medium);
    ASSERT_TRUE(waitFor([&] { return newest() == (movies / name).string(); })) << name;
    const HistoryEntry& entry = fixture.history().entries.front();
    EXPECT_EQ(entry.kind, CaptureKind::recording);
    EXPECT_EQ(entry.pixelWidth, 320);
    EXPECT_EQ(entry.bytes, static_cast<std::int64_t>(std::filesystem::file_size(movies / name)));
    EXPECT_EQ(fixture.toast.currentMessage().toStdString(), "Saved " + name + " in " + movies.string());
    EXPECT_TRUE(revealed.empty()) << "a folder opened by itself";
  }
  // The toast may be deleted once its button was pressed. QPointer becomes null then, which the
  // last check accepts just as well as a hidden toast.
  QPointer<QWidget> toast = fixture.toast.current();
  ASSERT_TRUE(toast);
  // The notice has to take a mouse click for its button to work, yet must not take the keyboard
  // focus from the window the user is in.
  EXPECT_FALSE(toast->windowFlags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(toast->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  auto* show = toast->findChild<QPushButton*>(QStringLiteral("ToastAction"));
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->text(), "Show in Folder");
  QTest::mouseClick(show, Qt::LeftButton);
  EXPECT_EQ(revealed, std::vector<std::filesystem::path>{movies / "Demo medium 2.gif"});
  EXPECT_TRUE(waitFor([&] { return toast.isNull() || !toast->isVisible(); }));

  // A file that is no movie ends in an alert, and no partly written GIF may stay under the final
  // name.
  auto text = movies / "Notes.mp4";
  std::ofstream(text) << "no movie";
  recording.saveGIF(text, GIFPreset::small);
  ASSERT_TRUE(waitFor([&] { return !fixture.fakes.alerts.shown.empty(); }));
  EXPECT_FALSE(std::filesystem::exists(movies / "Notes small.gif"));
}

// A GIF takes seconds: the notice says at once that it is being made, then
// how far it got, only ever further, until it says where the GIF went; a
// GIF that can't be made takes the notice away for the alert that says why.
TEST_F(RecordingExtras, SaveGIFSaysAtOnceThatItWorksUntilItSaysWhere) {
  RecordingService& recording = fixture.recording();
  // The notice is checked before any event is processed, so saveGIF itself must put it up rather
  // than the first report of progress.
  recording.saveGIF(movie, GIFPreset::large);
  ASSERT_NE(fixture.toast.current(), nullptr) << "nothing on screen while the GIF is made";
  EXPECT_EQ(fixture.toast.currentMessage(), "Saving a GIF of Demo.mp4\u2026");
  const QString saved = QString::fromStdString("Saved Demo large.gif in " + movies.string());
  // Takes the text without a number or with a multiple of ten from 10% to 90%. Without a number
  // the capture is empty and toInt gives 0, so falling back from, say, 40% to the plain text
  // counts as going backwards and fails below.
  const QRegularExpression progress(QStringLiteral("^Saving a GIF of Demo\\.mp4\u2026(?: ([1-9]0)%)?$"));
  int furthest = -1;
  QDeadlineTimer deadline(60000);
  while (fixture.toast.currentMessage() != saved && !deadline.hasExpired()) {
    // Events are handled for at most 5 ms at a time to catch as many of the texts as possible. The
    // final message can appear within this very call, so it is looked for again before the text is
    // matched as progress.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QString shown = fixture.toast.currentMessage();
    if (shown == saved) break;
    const QRegularExpressionMatch working = progress.match(shown);
    ASSERT_TRUE(working.hasMatch()) << shown.toStdString();
    const int percent = working.captured(1).toInt();
    EXPECT_GE(percent, furthest) << shown.toStdString();
    furthest = std::max(furthest, percent);
  }
  EXPECT_EQ(fixture.toast.currentMessage(), saved);

  auto text = movies / "Notes.mp4";
  std::ofstream(text) << "no movie";
  recording.saveGIF(text, GIFPreset::small);
  EXPECT_EQ(fixture.toast.currentMessage(), "Saving a GIF of Notes.mp4\u2026");
  ASSERT_TRUE(waitFor([&] { return !fixture.fakes.alerts.shown.empty(); }));
  EXPECT_TRUE(waitFor([&] { return fixture.toast.current() == nullptr || !fixture.toast.current()->isVisible(); }))
      << "the notice still says the GIF is being made";
}

// Where no window of ours could show the notice (a desktop that shows one
// only over a focused window of ours), the desktop's notification says the
// same, and its button shows the folder.
TEST_F(RecordingExtras, SaveGIFSaysWhereThroughTheDesktopWhereNoWindowCan) {
  FakeDesktopNotifications notices;
  // The function answers whether a window of ours could show the notice; here it never can, so all
  // goes to the fake desktop.
  fixture.toast.useDesktopNotices(&notices, [] { return false; });
  fixture.recording().saveGIF(movie, GIFPreset::medium);
  ASSERT_TRUE(waitFor([&] { return notices.only() != nullptr && notices.only()->body.starts_with("Saved"); }));
  // A notice of its own, which the desktop shows as a banner; the progress's is gone.
  EXPECT_GT(notices.shown.begin()->first, 1u) << "the progress's notice was updated in place";
  // The fake lives only as long as this test body, while the fixture outlives it, so the toast
  // must let go of it. What it has already shown stays in the fake and is still checked below.
  fixture.toast.useDesktopNotices(nullptr, nullptr);
  EXPECT_EQ(notices.only()->body, "Saved Demo medium.gif in " + movies.string());
  std::vector<std::string> labels;
  for (const DesktopNotice::Action& action : notices.only()->actions) labels.push_back(action.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"", "Show in Folder"}));
  EXPECT_EQ(fixture.toast.current(), nullptr) << "a window as well";
  EXPECT_TRUE(revealed.empty());
  // Chooses the notification's action as the desktop would report it; only this opens the folder,
  // as with the button in the toast.
  notices.choose(notices.shown.begin()->first, "run");
  EXPECT_EQ(revealed, std::vector<std::filesystem::path>{movies / "Demo medium.gif"});
}

// A long name in the export window's heading is cut in its middle with "…"
// and fits the room the heading has, in the heading's own font.
TEST_F(RecordingExtras, TheExportWindowsHeadingFitsALongName) {
  const std::filesystem::path longName = movies / "Recording 2026-12-19 at 11.41.30 medium with a long tail.mp4";
  std::filesystem::copy_file(movie, longName);
  fixture.recording().exportRecording(longName);
  ExportWindow* window = fixture.recording().exportWindow();
  ASSERT_NE(window, nullptr);
  // The layout gives the heading its real width only when the window is shown, and the comparison
  // of text and room below needs that width.
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto* heading = window->findChild<QLabel*>("exportHeading");
  ASSERT_NE(heading, nullptr);
  EXPECT_TRUE(heading->text().contains(QChar(0x2026))) << heading->text().toStdString();
  EXPECT_TRUE(heading->text().endsWith("tail.mp4")) << heading->text().toStdString();
  EXPECT_LE(heading->fontMetrics().horizontalAdvance(heading->text()), heading->contentsRect().width());
  EXPECT_EQ(heading->toolTip().toStdString(), longName.filename().string());
}

// The clip of 320 by 240 at 30 fps keeps its size in the medium GIF and drops to 15 fps. Two
// exports of the same preset get different names, then an MP4 export is stopped, after which the
// folder, the history and the folder for exports in progress must hold nothing new.
TEST_F(RecordingExtras, TheExportWindowWritesNumberedGIFsAndStopLeavesNothing) {
  RecordingService& recording = fixture.recording();
  recording.exportRecording(movie);
  ExportWindow* window = recording.exportWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Export Demo");
  // The clip is read after the window has opened, so its size and rate appear only once that is
  // done.
  ASSERT_TRUE(waitFor([&] { return !window->sourceText().isEmpty(); }));
  EXPECT_EQ(window->sourceText(), "320 \u00D7 240, 30 fps");
  EXPECT_EQ(window->summaryText(), "Makes 320 \u00D7 240, 15 fps. Never larger or faster than the recording.");
  EXPECT_EQ(window->presetButtons().size(), 3u);
  EXPECT_TRUE(window->presetButtons()[1]->isChecked());  // the settings' medium

  for (std::string expected : {"Demo medium.gif", "Demo medium 2.gif"}) {
    QTest::mouseClick(window->exportButton(), Qt::LeftButton);
    // The button is off from the moment of the click, so a second click cannot start another
    // export beside the first.
    EXPECT_FALSE(window->exportButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !window->session().isExporting(); }));
    EXPECT_TRUE(std::filesystem::exists(movies / expected)) << window->statusText().toStdString();
    EXPECT_TRUE(window->statusText().startsWith(QString::fromStdString("Saved " + expected + " (")));
    EXPECT_FALSE(window->revealButton()->isHidden());
    EXPECT_EQ(fixture.history().entries.front().path, (movies / expected).string());
  }
  std::size_t remembered = fixture.history().entries.size();

  // Another format brings its own presets: four buttons for MP4 where GIF had three.
  QTest::mouseClick(window->formatButton(ExportSession::Format::mp4), Qt::LeftButton);
  EXPECT_EQ(window->presetButtons().size(), 4u);
  EXPECT_EQ(window->noteText(), "H.264 with the sound, plays everywhere. The recording stays as it is.");
  QTest::mouseClick(window->exportButton(), Qt::LeftButton);
  // While an export runs, Stop is shown and Close is not.
  EXPECT_FALSE(window->stopButton()->isHidden());
  EXPECT_TRUE(window->closeButton()->isHidden());
  QTest::mouseClick(window->stopButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return !window->session().isExporting(); }));
  EXPECT_EQ(window->statusText(), "Stopped. Nothing was saved.");
  EXPECT_TRUE(window->revealButton()->isHidden());
  EXPECT_EQ(names(), (std::vector<std::string>{"Demo medium 2.gif", "Demo medium.gif", "Demo.mp4"}));
  EXPECT_EQ(fixture.history().entries.size(), remembered);
  EXPECT_TRUE(ModelFixture::files(fixture.fakes.folder.path() / "run" / "pictrove" / "Pictrove Exports").empty());
}

// The stop can come when the GIF is already whole on disk and its answer not
// yet back on the GUI thread: the file is still taken back, whether Stop was
// pressed or a new export window replaced the session.
TEST_F(RecordingExtras, AnExportStoppedAsItFinishesLeavesNothing) {
  RecordingService& recording = fixture.recording();
  // sessionStays tells whether the window at hand may still be asked after the stop. A second
  // exportRecording replaces it, so in that case the pointer is not used again.
  struct Way {
    const char* name;
    bool sessionStays;
    std::function<void()> stop;
  };
  const Way ways[] = {
      {"Stop", true, [&] { recording.exportWindow()->session().stop(); }},
      {"a new export window", false, [&] { recording.exportRecording(movie); }},
  };
  const std::filesystem::path gif = movies / "Demo medium.gif";
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    recording.exportRecording(movie);
    ExportWindow* window = recording.exportWindow();
    ASSERT_TRUE(waitFor([&] { return !window->sourceText().isEmpty(); }));
    window->session().startExport();
    // The GUI thread stands still, as a busy one does, until the GIF is there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Sleeps without handling events. A finished export's answer therefore cannot be delivered
    // before the stop below, which is the order this test is about.
    while (!std::filesystem::exists(gif) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(std::filesystem::exists(gif));
    way.stop();
    if (way.sessionStays) {
      ASSERT_TRUE(waitFor([&] { return !window->session().isExporting(); }));
      EXPECT_EQ(window->statusText(), "Stopped. Nothing was saved.");
    }
    // The file is removed once the event loop runs again. It also has to be gone before the next
    // pass, which takes the file's presence as the sign that its own export has finished.
    EXPECT_TRUE(waitFor([&] { return !std::filesystem::exists(gif); }, 5000)) << "the stopped export's file stayed";
    // Leaves time for a late answer, which must not add the removed file to the history.
    QTest::qWait(50);
    EXPECT_TRUE(fixture.history().entries.empty());
    EXPECT_EQ(names(), std::vector<std::string>{"Demo.mp4"});
  }
}

// The first window is set to large and is exporting when another recording is opened. The new
// window must begin with the medium preset of the settings, and the replaced export may leave
// neither a file nor a history entry.
TEST_F(RecordingExtras, ANewExportWindowStopsTheRunningExportAndStartsFresh) {
  RecordingService& recording = fixture.recording();
  auto other = makeClip(movies / "Other.mp4", 3);
  recording.exportRecording(other);
  recording.exportWindow()->session().setGifPreset(GIFPreset::large);
  recording.exportWindow()->session().startExport();
  recording.exportRecording(movie);
  // Fetched anew after each exportRecording, because the call replaces the window that was there.
  ExportWindow* window = recording.exportWindow();
  EXPECT_EQ(window->windowTitle(), "Export Demo");
  EXPECT_EQ(window->session().format(), ExportSession::Format::gif);
  EXPECT_EQ(window->session().gifPreset(), GIFPreset::medium);
  QTest::qWait(200);
  EXPECT_FALSE(std::filesystem::exists(movies / "Other large.gif"));
  EXPECT_TRUE(fixture.history().entries.empty());

  // For a file that is no movie the window still opens, with no size and no summary. An export can
  // still be started from it and must then end with a message and no GIF.
  auto text = movies / "Notes.mp4";
  std::ofstream(text) << "no movie";
  recording.exportRecording(text);
  window = recording.exportWindow();
  QTest::qWait(200);
  EXPECT_TRUE(window->sourceText().isEmpty());
  EXPECT_TRUE(window->summaryText().isEmpty());
  window->session().startExport();
  ASSERT_TRUE(waitFor([&] { return !window->session().isExporting(); }));
  EXPECT_TRUE(window->statusText().startsWith("Couldn't export: "));
  EXPECT_FALSE(std::filesystem::exists(movies / "Notes medium.gif"));
}

}  // namespace
}  // namespace pictrove
