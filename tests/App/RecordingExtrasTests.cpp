// The clicks-and-keys overlay, the camera bubble and the recording extras'
// switches, on fake input, a fake camera and the fake accessibility bus.
#include <cstdlib>
#include <fstream>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "App/Recording/RecordingService.h"
#include "App/Palette/ActionsInThisBuild.h"
#include "App/Recording/CameraBubble.h"
#include "App/Recording/FocusSwitch.h"
#include "App/Recording/InputOverlay.h"
#include "Core/Recording/KeystrokeLabelPlacement.h"
#include "App/Recording/RecordingStage.h"
#include "App/Shell/DesktopService.h"
#include "App/Settings/SettingsView.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/MakerPalette.h"
#include "Core/Hotkeys/HotkeyKey.h"
#include "Platform/Linux/Accessibility/AccessibilitySwitch.h"
#include "Platform/Fake/FakeDoNotDisturb.h"
#include "Platform/Fake/FakeInputSource.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/RecordingServiceFixture.h"
#include "Platform/Fake/FakeCameraFeed.h"

namespace pictrove {
namespace {

using Field = SecureInput::FocusedField;
// Three distinct ids, so a key press can name the program it went to. focusOf maps the first two
// to a known field; terminalPid has no case of its own and falls through to unknown.
constexpr std::int32_t editorPid = 41;
constexpr std::int32_t loginPid = 42;
constexpr std::int32_t terminalPid = 43;

// Answers at once, as the reading thread would: password in the login
// program, a text field in the editor, nothing known elsewhere.
void focusOf(std::int32_t pid, QObject*, std::function<void(Field)> done) {
  // Calls done before returning, so a test can read the label straight after sending a key, with
  // no event loop in between.
  done(pid == loginPid ? Field::password : pid == editorPid ? Field::other : Field::unknown);
}

// Builds a key press as an input source would report it. The name must be one HotkeyKey knows,
// since the lookup is dereferenced unchecked. typed falls back to characters, so it needs passing
// only where the modifiers change what is typed, as with shift turning "a" into "A".
InputKey key(const char* name, HotkeyModifiers modifiers, std::int32_t pid, std::optional<std::string> typed = {}) {
  InputKey k;
  k.keyCode = HotkeyKey::named(name)->code;
  k.modifiers = modifiers;
  // A one-letter name is its own character: "a" gives "a". A longer one such as "return" gives
  // none, and then typed stays empty too unless it was passed.
  k.characters = std::string(name).size() == 1 ? std::optional<std::string>(name) : std::nullopt;
  k.typed = typed ? typed : k.characters;
  k.focusPid = pid;
  return k;
}

// An overlay already started and allowed to show keys, with the shared state through which a test
// sends it clicks and key presses. The member order matters: the overlay is given the source, so
// the source is built before it and destroyed after it.
struct Overlay {
  std::shared_ptr<FakeInputSource::State> input = std::make_shared<FakeInputSource::State>();
  FakeInputSource source{input};
  InputOverlay overlay;
  // The options are, in order, clicks, keys and all keys. A default QRect is null, which here
  // means the recorded area is the whole frame.
  explicit Overlay(InputOverlay::Options options, QRect frame = QRect(0, 0, 400, 300), QRect recorded = QRect())
      : overlay(frame, recorded.isNull() ? frame : recorded, options, source, focusOf) {
    // Keys are held back until this is called. In the app the accessibility bus has to answer
    // first; here it is granted up front, and a test about the waiting takes it back.
    overlay.allowKeys(true);
    overlay.start();
  }
};

// The rule in the table: a shortcut shows unless the focus is known to be a password field, while
// plain typing needs both the all-keys option and a focus known to be something else. Unknown
// focus therefore lets Ctrl+S through but holds back "a".
TEST(InputOverlay, KeysShowOnlyWhereNoPasswordCanBeTyped) {
  const auto ctrlShift = HotkeyModifiers::control() | HotkeyModifiers::shift();
  struct Case {
    const char* what;
    bool allKeys;
    InputKey press;
    QString shown;  // empty: nothing shows
  };
  // The shifted row tells the two kinds apart: shift alone doesn't make a shortcut, so the label
  // is the typed "A" and not "Shift+A".
  const Case cases[] = {
      {"shortcut in a text field", false, key("4", ctrlShift, editorPid), "Ctrl+Shift+4"},
      {"shortcut where focus is unknown", false, key("s", HotkeyModifiers::control(), terminalPid), "Ctrl+S"},
      {"typing with all keys off", false, key("a", {}, editorPid), ""},
      {"typing with all keys on", true, key("a", {}, editorPid), "a"},
      {"typing where focus is unknown", true, key("a", {}, terminalPid), ""},
      {"shifted typing shows what it types", true, key("a", HotkeyModifiers::shift(), editorPid, "A"), "A"},
      {"typing into a password field", true, key("a", {}, loginPid), ""},
      {"shortcut in a password field", true, key("4", ctrlShift, loginPid), ""},
      {"return in a password field", true, key("return", {}, loginPid), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new overlay for each case, because typed letters run on in one label and an earlier case
    // would otherwise leak into the next.
    Overlay o({false, true, c.allKeys});
    o.input->key(c.press);
    EXPECT_EQ(o.overlay.labelShowing(), !c.shown.isEmpty());
    if (!c.shown.isEmpty()) {
      EXPECT_EQ(o.overlay.labelText(), c.shown);
    }
  }
}

// The frame starts at (100, 50) to show that the label is placed in the window's own coordinates:
// its centre is expected at 800 / 2 = 400, not at 500.
TEST(InputOverlay, TypingRunsOnInOneLabelBelowTheMiddleAndFades) {
  Overlay o({false, true, true}, QRect(100, 50, 800, 600));
  for (const char* letter : {"h", "e", "y"}) o.input->key(key(letter, {}, editorPid));
  EXPECT_EQ(o.overlay.labelText(), "hey");
  const QRect label = o.overlay.labelRect();
  // One pixel of leeway, since a label of even width has no exact middle pixel.
  EXPECT_NEAR(label.center().x(), 400, 1);
  // QRect::bottom() is the last row inside the rectangle, hence the 1 added to get the edge.
  EXPECT_EQ(label.bottom() + 1, 600 - KeystrokeLabelPlacement::aboveBottom);
  EXPECT_TRUE(o.overlay.isVisible());
  // Waits in real time for the label's full showing, plus 300 ms for it to fade and for the timers
  // to run.
  QTest::qWait(static_cast<int>(InputOverlay::labelShown.count()) + 300);
  EXPECT_FALSE(o.overlay.labelShowing());
  // With no label and no ring left, the window itself must go, not merely turn blank.
  EXPECT_FALSE(o.overlay.isVisible());
}

// Checks both ends of the time in which keys may show: a press before keys are allowed is dropped,
// and after stop() neither a press nor a click leaves a trace.
TEST(InputOverlay, NoKeysBeforeTheBusAnswersNorAfterStop) {
  Overlay o({true, true, true});
  o.overlay.allowKeys(false);
  o.input->key(key("s", HotkeyModifiers::control(), editorPid));
  EXPECT_FALSE(o.overlay.labelShowing());
  // Keys are allowed again before stopping, so that it is stop() and not the missing permission
  // that keeps the later press from showing.
  o.overlay.allowKeys(true);
  o.overlay.stop();
  EXPECT_FALSE(o.input->started);
  o.input->key(key("s", HotkeyModifiers::control(), editorPid));
  o.input->click({Point(10, 10), false, 1});
  EXPECT_FALSE(o.overlay.labelShowing());
  EXPECT_TRUE(o.overlay.rings().empty());
}

// Clicks arrive in the coordinates of the whole desktop and rings are kept in the window's. With
// the display starting at x = 1920, a click at 2000 becomes a ring at 80.
TEST(InputOverlay, ClicksOnTheDisplayRingWhereTheyHappened) {
  Overlay o({true, false, false}, QRect(1920, 0, 1280, 1024));
  o.input->click({Point(2000, 300), false, 1});
  o.input->click({Point(2010, 310), true, 1});
  // x = 500 lies left of the display's 1920, so this click adds no ring and the count below stays
  // at two.
  o.input->click({Point(500, 300), false, 1});  // on another display
  o.input->key(key("s", HotkeyModifiers::control(), editorPid));  // keys are off
  // An assertion that ends the test, because the lines below index into the list.
  ASSERT_EQ(o.overlay.rings().size(), 2u);
  EXPECT_EQ(o.overlay.rings()[0].centre, QPoint(80, 300));
  EXPECT_FALSE(o.overlay.rings()[0].secondary);
  EXPECT_TRUE(o.overlay.rings()[1].secondary);
  EXPECT_FALSE(o.overlay.labelShowing());
  // The window is cut to the rings and never takes a click.
  EXPECT_TRUE(o.overlay.mask().contains(QPoint(80, 300 - InputOverlay::ringSide / 4 - 1)) ||
              o.overlay.mask().contains(QPoint(80, 300 - InputOverlay::ringSide / 4)));
  // Inside the 1280 by 1024 window but far from the rings at (80, 300) and (90, 310), so it must
  // be outside the mask.
  EXPECT_FALSE(o.overlay.mask().contains(QPoint(600, 600)));
  EXPECT_TRUE(o.overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
  // ringSeconds is in seconds and qWait takes milliseconds; the extra 200 gives the last ring time
  // to be removed and the window to hide.
  QTest::qWait(static_cast<int>(InputOverlay::ringSeconds * 1000) + 200);
  EXPECT_TRUE(o.overlay.rings().empty());
  EXPECT_FALSE(o.overlay.isVisible());
}

// Sends a left-button mouse event straight to the widget. The local position is worked out from
// where the widget is at that moment, so during a drag it changes as the window follows, while the
// global position is what the caller gave.
void mouse(QWidget& w, QEvent::Type type, QPoint global) {
  // buttons() tells which buttons are down after the event, so a release carries none although its
  // own button is still the left one.
  QMouseEvent event(type, QPointF(global - w.geometry().topLeft()), QPointF(global), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
}

// Follows the bubble through two drags: one far outside the area, to see it clamped, and one to
// just past the middle, to see which corner wins.
TEST(CameraBubble, SitsInItsCornerAndSnapsToWhereItWasDropped) {
  auto log = std::make_shared<FakeCameraFeed::Log>();
  log->camera = false;
  std::vector<ScreenCorner> told;
  CameraBubbleSettings settings;
  settings.size = CameraBubbleSize::large;
  settings.corner = ScreenCorner::bottomRight;
  const QRect area(100, 100, 800, 400);
  // The callback writes to told, which is declared earlier and so outlives the bubble.
  CameraBubble bubble(area, 1, settings, std::make_unique<FakeCameraFeed>(log),
                      [&](ScreenCorner c) { told.push_back(c); });
  // The snap must be finished when the release returns, since the geometry is read right after it
  // with no wait for an animation.
  bubble.reduceMotion = true;
  // 0.4 of the short side, set in a twentieth of it.
  EXPECT_EQ(bubble.geometry(), QRect(100 + 800 - 20 - 160, 100 + 400 - 20 - 160, 160, 160));
  // The size came from the area's short side: 0.4 of 400 is 160, and a twentieth is a margin of
  // 20. That puts the bubble at (720, 320).
  bubble.show();

  // Dragged far past the top left: it stops at the area's edge.
  const QPoint grab = bubble.geometry().center();
  // The press fixes where in the bubble the pointer holds it; later moves keep that offset. Held
  // at its centre, the bubble's middle follows the pointer.
  mouse(bubble, QEvent::MouseButtonPress, grab);
  mouse(bubble, QEvent::MouseMove, grab - QPoint(2000, 2000));
  // Moved by -2000 both ways it would be well outside, so it stays at (100, 100). The margin isn't
  // applied yet: while dragging, the bubble may touch the edge.
  EXPECT_EQ(bubble.geometry().topLeft(), area.topLeft());
  mouse(bubble, QEvent::MouseButtonRelease, grab - QPoint(2000, 2000));
  // Exactly one corner reported: the release tells it, the move before it doesn't.
  EXPECT_EQ(told, std::vector{ScreenCorner::topLeft});
  EXPECT_EQ(bubble.geometry(), QRect(120, 120, 160, 160));

  // Just right of the middle, above it: top right.
  const QPoint from = bubble.geometry().center();
  // The area's centre is (499, 299) in whole pixels, so the drag ends at (500, 289): one pixel to
  // the right decides for the right-hand corner, ten above for the top one.
  mouse(bubble, QEvent::MouseButtonPress, from);
  mouse(bubble, QEvent::MouseMove, QPoint(area.center().x() + 1, area.center().y() - 10));
  mouse(bubble, QEvent::MouseButtonRelease, QPoint(area.center().x() + 1, area.center().y() - 10));
  EXPECT_EQ(told.back(), ScreenCorner::topRight);
  // The bubble keeps the new corner in its own settings as well as reporting it.
  EXPECT_EQ(bubble.settings().corner, ScreenCorner::topRight);
}

// Paints the bubble into an image twice, before and after a frame arrives. It is never shown, as
// grab() renders a hidden widget too.
TEST(CameraBubble, ShowsInkWithoutCameraAndTheCameraMirrored) {
  auto log = std::make_shared<FakeCameraFeed::Log>();
  CameraBubbleSettings settings;
  settings.shape = CameraBubbleShape::roundedSquare;
  CameraBubble bubble(QRect(0, 0, 800, 600), 1, settings, std::make_unique<FakeCameraFeed>(log), nullptr);
  // Sample points a quarter in from each side, well away from the seam between the two colours in
  // the middle and from the cut corners.
  const QPoint left(bubble.width() / 4, bubble.height() / 2), right(3 * bubble.width() / 4, bubble.height() / 2);
  QImage still = bubble.grab().toImage();
  EXPECT_EQ(still.pixelColor(left).rgb(), MakerPalette::ink.current().rgb());
  EXPECT_EQ(still.pixelColor(right).rgb(), MakerPalette::ink.current().rgb());

  // Red on the camera's left shows on the bubble's right.
  QImage frame(64, 48, QImage::Format_RGB32);
  // Blue throughout, then the left 32 of 64 columns red, so that a picture that isn't mirrored
  // would fail both colour checks.
  frame.fill(Qt::blue);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 32; ++x) frame.setPixelColor(x, y, Qt::red);
  // The bubble owns the feed, so the test reaches it through the log, which must have been given
  // it by now.
  ASSERT_NE(log->feed, nullptr);
  log->feed->onFrame(frame);
  QImage shown = bubble.grab().toImage();
  EXPECT_EQ(shown.pixelColor(right).rgb(), QColor(Qt::red).rgb());
  EXPECT_EQ(shown.pixelColor(left).rgb(), QColor(Qt::blue).rgb());
  // The corners are cut away.
  EXPECT_FALSE(bubble.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(bubble.mask().contains(QPoint(bubble.width() / 2, bubble.height() / 2)));
}

// Runs the stage through its whole life with the three extras on: prepare puts them up, a drag is
// saved to the preferences, and tearDown removes them and gives accessibility back.
TEST(RecordingStageExtras, StagePutsUpOverlayAndBubbleAndTakesThemDown) {
  RecordingServiceFixture f;
  f.change([](CapturePreferences& p) {
    // With no countdown, prepare reports ready before it returns, which is why ready can be
    // checked on the next line.
    p.recording.countdownSeconds = 0;
    p.recording.showClicks = true;
    p.recording.showKeystrokes = true;
    p.recording.camera.enabled = true;
  });
  // The test holds these two states itself, so they can still be read after tearDown has destroyed
  // the overlay and the bubble.
  auto input = std::make_shared<FakeInputSource::State>();
  auto camera = std::make_shared<FakeCameraFeed::Log>();
  RecordingStage& stage = f.recording().stage();
  // Both factories have to be in place before prepare, which uses them to make the input source
  // and the camera feed.
  stage.makeInputSource = [input] { return std::make_unique<FakeInputSource>(input); };
  stage.makeCameraFeed = [camera](const std::string&) { return std::make_unique<FakeCameraFeed>(camera); };
  // What the fake bus will answer for the editor: a field that isn't a password.
  f.fakes.elements->focus[editorPid] = Field::other;
  bool ready = false;
  stage.prepare(RecordingTarget::wholeDisplay(f.fakes.screen.displayList[0]), [&](bool ok) { ready = ok; });
  ASSERT_TRUE(ready);
  ASSERT_NE(stage.overlay(), nullptr);
  ASSERT_NE(stage.bubble(), nullptr);
  EXPECT_TRUE(input->started);
  EXPECT_EQ(camera->starts, 1);
  // Keys need the session's accessibility and wait for the bus to answer.
  EXPECT_TRUE(f.recording().desktop().accessibilitySwitch.isHeld());
  // The key is pressed again on each try, because a press that comes before the bus has answered
  // is dropped, not kept for later. Repeating a shortcut leaves the label reading just "Ctrl+S".
  ASSERT_TRUE(QTest::qWaitFor([&] {
    input->key(key("s", HotkeyModifiers::control(), editorPid));
    return stage.overlay()->labelShowing();
  }));
  EXPECT_EQ(stage.overlay()->labelText(), "Ctrl+S");

  // A drop in a corner is saved.
  CameraBubble* bubble = stage.bubble();
  bubble->reduceMotion = true;
  mouse(*bubble, QEvent::MouseButtonPress, bubble->geometry().center());
  mouse(*bubble, QEvent::MouseMove, QPoint(0, 0));
  mouse(*bubble, QEvent::MouseButtonRelease, QPoint(0, 0));
  EXPECT_EQ(f.state().preferences().recording.camera.corner, ScreenCorner::topLeft);

  stage.tearDown();
  EXPECT_EQ(stage.overlay(), nullptr);
  EXPECT_EQ(stage.bubble(), nullptr);
  EXPECT_FALSE(input->started);
  // At least one stop; a further one would do no harm to what is checked here.
  EXPECT_GE(camera->stops, 1);
  EXPECT_FALSE(f.recording().desktop().accessibilitySwitch.isHeld());
}

// With the extras left at their defaults, prepare must not even start listening for input. The
// fake source is put in place so that a start would be noticed.
TEST(RecordingStageExtras, StageWithoutExtrasStartsNoInput) {
  RecordingServiceFixture f;
  f.change([](CapturePreferences& p) { p.recording.countdownSeconds = 0; });
  auto input = std::make_shared<FakeInputSource::State>();
  RecordingStage& stage = f.recording().stage();
  stage.makeInputSource = [input] { return std::make_unique<FakeInputSource>(input); };
  stage.prepare(RecordingTarget::wholeDisplay(f.fakes.screen.displayList[0]), [](bool) {});
  EXPECT_EQ(stage.overlay(), nullptr);
  EXPECT_EQ(stage.bubble(), nullptr);
  EXPECT_FALSE(input->started);
  stage.tearDown();
}

// Each switch is flipped on and then off, and after each flip the toast and the three preferences
// are compared, so a flip that touched a neighbouring setting would show.
TEST(RecordingStageExtras, ActionsSwitchTheSettingsWithAToast) {
  RecordingServiceFixture f;
  RecordingService& recording = f.recording();
  f.fakes.cameras.plugIn({{"/dev/video0", "Camera"}});
  // Without accessibility the keystroke setting is still turned on; only the toast differs,
  // telling that keys show once it is allowed.
  f.fakes.accessibility.answers = false;
  struct Step {
    ActionID id;
    QString toast;
  };
  const Step steps[] = {
      {ActionID::toggleShowClicks, "Clicks show in recordings"},
      {ActionID::toggleShowClicks, "Clicks are left out of recordings"},
      {ActionID::toggleShowKeystrokes, "Keystrokes show once Accessibility is allowed in Settings, Recording"},
      {ActionID::toggleShowKeystrokes, "Keystrokes are left out of recordings"},
      {ActionID::toggleCamera, "The camera shows in recordings"},
      {ActionID::toggleCamera, "The camera is left out of recordings"},
  };
  // The three start off, and each appears twice in the steps, so they are off again when the loop
  // ends.
  bool expectedClicks = false, expectedKeys = false, expectedCamera = false;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.toast.toStdString());
    EXPECT_FALSE(ActionsInThisBuild::missing(step.id));
    recording.toggleRecordingExtra(step.id);
    // The camera switch waits for an answer from this lane, and its toast and preference are set
    // only after that.
    ASSERT_TRUE(settleLanes({RecordingService::camerasLane}));
    if (step.id == ActionID::toggleShowClicks) expectedClicks = !expectedClicks;
    if (step.id == ActionID::toggleShowKeystrokes) expectedKeys = !expectedKeys;
    if (step.id == ActionID::toggleCamera) expectedCamera = !expectedCamera;
    EXPECT_EQ(f.toast.currentMessage(), step.toast);
    EXPECT_EQ(f.state().preferences().recording.showClicks, expectedClicks);
    EXPECT_EQ(f.state().preferences().recording.showKeystrokes, expectedKeys);
    EXPECT_EQ(f.state().preferences().recording.camera.enabled, expectedCamera);
  }
  f.fakes.accessibility.answers = true;
  // Off after the loop, so one flip turns it on, this time with the accessibility bus answering.
  recording.toggleRecordingExtra(ActionID::toggleShowKeystrokes);
  EXPECT_EQ(f.toast.currentMessage(), "Keystrokes show in recordings");
  // Read again after a restart.
  EXPECT_TRUE(AppState(f.fakes.defaults).preferences().recording.showKeystrokes);
}

// A computer without a camera doesn't allow camera use: turning the bubble
// on, by the action or in Settings, says so and leaves it off, and a
// recording with it still on from before goes without it, said once,
// rather than recording an empty bubble over what it shows.
TEST(RecordingStageExtras, ACameraThatIsntThereIsNeitherTurnedOnNorRecorded) {
  ModelFixture f;
  AppModel& model = f.model();
  const QString sentence = "Recording without the camera. No camera on this computer.";

  // No camera has been plugged into the fixture yet, so the toggle is refused once the lane has
  // answered.
  model.recording().toggleRecordingExtra(ActionID::toggleCamera);
  ASSERT_TRUE(settleLanes({RecordingService::camerasLane}));
  EXPECT_EQ(f.model().desktopService().toast().currentMessage(), sentence);
  EXPECT_FALSE(model.preferences().recording.camera.enabled);
  // Restarting reads the preferences back from storage. After it the test asks for f.model() each
  // time instead of using the reference taken at the top.
  EXPECT_FALSE(f.restart().preferences().recording.camera.enabled) << "stored as on";

  f.model().windows().showSettings(SettingsTab::recording);
  // The page's widgets are found by object name; a renamed one comes back null and is caught by
  // the assertion below.
  QWidget* page = static_cast<SettingsView*>(f.model().windows().settingsWindow())->page(SettingsTab::recording);
  auto* show = page->findChild<QCheckBox*>("showCamera");
  auto* none = page->findChild<QLabel*>("noCamera");
  ASSERT_TRUE(show && none);
  show->click();
  ASSERT_TRUE(settleLanes({RecordingService::camerasLane}));
  EXPECT_FALSE(show->isChecked());
  EXPECT_FALSE(f.model().preferences().recording.camera.enabled);
  EXPECT_FALSE(none->isHidden());
  EXPECT_EQ(none->text(), "Camera: None on this computer that Pictrove can use.");
  f.model().windows().settingsWindow()->close();

  // On from before, and the camera gone since.
  f.change([](CapturePreferences& p) {
    p.recording.countdownSeconds = 0;
    p.recording.camera.enabled = true;
  });
  auto camera = std::make_shared<FakeCameraFeed::Log>();
  camera->camera = false;
  RecordingStage& stage = f.model().recording().stage();
  stage.makeCameraFeed = [camera](const std::string&) { return std::make_unique<FakeCameraFeed>(camera); };
  bool ready = false;
  stage.prepare(RecordingTarget::wholeDisplay(f.screen.displayList[0]), [&](bool ok) { ready = ok; });
  // A missing camera doesn't stop the recording: the stage gets ready, just without a bubble and
  // without starting the feed.
  ASSERT_TRUE(ready);
  EXPECT_EQ(stage.bubble(), nullptr);
  EXPECT_EQ(camera->starts, 0);
  EXPECT_EQ(f.model().desktopService().toast().currentMessage(), sentence);
  stage.tearDown();
  // Said before the countdown, while our windows show: X11 hides them, the
  // notice with them, once the recording runs.
  f.change([](CapturePreferences& p) { p.recording.countdownSeconds = 3; });
  // Closes the earlier toast, so the one found below must come from this prepare.
  if (QWidget* toast = f.model().desktopService().toast().current()) toast->close();
  ready = false;
  stage.prepare(RecordingTarget::wholeDisplay(f.screen.displayList[0]), [&](bool ok) { ready = ok; });
  // With three seconds to count down, prepare returns first, and the notice must already be up by
  // then.
  EXPECT_FALSE(ready) << "counting down";
  ASSERT_NE(stage.countdown(), nullptr);
  ASSERT_NE(f.model().desktopService().toast().current(), nullptr);
  EXPECT_TRUE(f.model().desktopService().toast().current()->isVisible());
  EXPECT_EQ(f.model().desktopService().toast().currentMessage(), sentence);
  stage.tearDown();
  EXPECT_EQ(camera->starts, 0);

  // Plugged in: it turns on.
  f.cameras.plugIn({{"/dev/video0", "Camera"}});
  // The preference was left on above, so it is turned off first; otherwise the toggle would turn
  // the camera off.
  f.change([](CapturePreferences& p) { p.recording.camera.enabled = false; });
  f.model().recording().toggleRecordingExtra(ActionID::toggleCamera);
  ASSERT_TRUE(settleLanes({RecordingService::camerasLane}));
  EXPECT_EQ(f.model().desktopService().toast().currentMessage(), "The camera shows in recordings");
  EXPECT_TRUE(f.model().preferences().recording.camera.enabled);
  if (QWidget* toast = f.model().desktopService().toast().current()) toast->close();
}

// Asking for the cameras opens each device, which a driver may take long to
// answer: the action and Settings' box ask off the GUI thread and follow the
// answer when it comes, and a missing camera is said as before.
TEST(RecordingStageExtras, TheCameraIsAskedForOffTheGuiThreadAndTheAnswerFollowsLater) {
  ModelFixture f;
  AppModel& model = f.model();
  if (QWidget* toast = f.model().desktopService().toast().current()) toast->close();
  f.cameras.plugIn({{"/dev/video0", "Integrated Camera"}});
  // Keeps the fake from answering until release(), standing in for a slow driver. It has to come
  // before the toggle, whose question would otherwise be answered straight away.
  f.cameras.hold();
  model.recording().toggleRecordingExtra(ActionID::toggleCamera);
  // Back while the answer is held: nothing waited for it.
  EXPECT_FALSE(model.preferences().recording.camera.enabled);
  // Either no toast or a hidden one will do: nothing may be said until the answer is known.
  EXPECT_TRUE(f.model().desktopService().toast().current() == nullptr || !f.model().desktopService().toast().current()->isVisible()) << "said before the answer";
  f.cameras.release();
  ASSERT_TRUE(settleLanes({RecordingService::camerasLane}));
  EXPECT_TRUE(model.preferences().recording.camera.enabled);
  EXPECT_EQ(f.model().desktopService().toast().currentMessage(), "The camera shows in recordings");
  if (QWidget* toast = f.model().desktopService().toast().current()) toast->close();

  // Settings' box: ticked at once, the picker filled once the answer comes.
  f.change([](CapturePreferences& p) { p.recording.camera.enabled = false; });
  model.windows().showSettings(SettingsTab::recording);
  QWidget* page = static_cast<SettingsView*>(model.windows().settingsWindow())->page(SettingsTab::recording);
  auto* show = page->findChild<QCheckBox*>("showCamera");
  auto* none = page->findChild<QLabel*>("noCamera");
  auto* picker = page->findChild<QComboBox*>("cameraDevice");
  ASSERT_TRUE(show && none && picker);
  // Held only now, after the page has opened, so that the click's question is the one kept
  // waiting.
  f.cameras.hold();
  show->click();
  // While the answer is out, the box runs ahead of the preference: it is ticked, but the setting
  // stays off until a camera is confirmed.
  EXPECT_TRUE(show->isChecked());
  EXPECT_FALSE(model.preferences().recording.camera.enabled);
  f.cameras.release();
  ASSERT_TRUE(settleLanes({RecordingService::camerasLane}));
  EXPECT_TRUE(show->isChecked());
  EXPECT_TRUE(model.preferences().recording.camera.enabled);
  // Turning the camera on may put more work on the lane; this waits for it before the picker is
  // read.
  ASSERT_TRUE(settleLanes({RecordingService::camerasLane}));
  // One camera makes two entries: the device is at index 1, behind another entry at 0.
  EXPECT_EQ(picker->count(), 2);
  EXPECT_EQ(picker->itemText(1), "Integrated Camera");

  // Unplugged, then ticked again: unticked when the answer says there is none.
  show->click();
  // Turning off needs no answer, so the preference changes within the click.
  EXPECT_FALSE(model.preferences().recording.camera.enabled);
  f.cameras.plugIn({});
  f.cameras.hold();
  show->click();
  EXPECT_TRUE(show->isChecked());
  // The notice too waits for the answer, even though the camera is already unplugged.
  EXPECT_TRUE(none->isHidden());
  f.cameras.release();
  ASSERT_TRUE(settleLanes({RecordingService::camerasLane}));
  EXPECT_FALSE(show->isChecked());
  EXPECT_FALSE(model.preferences().recording.camera.enabled);
  EXPECT_FALSE(none->isHidden());
  EXPECT_EQ(none->text(), "Camera: None on this computer that Pictrove can use.");
  model.windows().settingsWindow()->close();

  const std::vector<std::thread::id> asked = f.cameras.askedOn();
  // One for the toggle and one for each of the two ticks that turn the box on; more are allowed.
  EXPECT_GE(asked.size(), 3u);
  // The test body runs on the GUI thread, so its own id is the one that mustn't appear.
  for (const std::thread::id& thread : asked) EXPECT_NE(thread, std::this_thread::get_id()) << "asked on the GUI thread";
}

// The names as they came use the desktop's own switch where it has one and
// put back what it was; a name that finds nothing is said as recording
// starts; where nothing can switch it the setting can't be turned on.
TEST(RecordingStageExtras, DoNotDisturbUsesTheDesktopsSwitchOrSaysWhyNot) {
  // Kept to be put back at the end, since PATH belongs to the whole process. getenv gives null
  // when it is unset, which a std::string can't be built from.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ModelFixture f;
  const std::filesystem::path bin = f.folder.path() / "bin";
  std::filesystem::create_directories(bin);
  ::setenv("PATH", bin.string().c_str(), 1);
  // Set when the factory runs and owned by the focus switch from then on; it is null until the
  // switch first needs the desktop.
  FakeDoNotDisturb* desktop = nullptr;
  f.model().recording().makeDoNotDisturb = [&desktop] {
    auto made = std::make_unique<FakeDoNotDisturb>();
    desktop = made.get();
    return made;
  };
  std::vector<QString> warnings;
  FocusSwitch& focus = f.model().recording().focusSwitch();
  focus.warn = [&](const QString& sentence) { warnings.push_back(sentence); };
  int done = 0;
  auto count = [&done] { ++done; };
  // Default preferences carry the standard names, the ones that stand for the desktop's switch
  // instead of a program.
  const RecordingPreferences defaults;
  EXPECT_EQ(focus.way(defaults.focusOnShortcut, true), FocusSwitch::Way::desktop);
  focus.run(defaults.focusOnShortcut, true, count);
  EXPECT_TRUE(desktop->on);
  focus.run(defaults.focusOffShortcut, false, count);
  EXPECT_FALSE(desktop->on);
  // Turning off goes through a restore, so the desktop gets back the state it had before.
  EXPECT_EQ(desktop->restored, 1);
  // Nothing turned on, nothing put back.
  focus.run(defaults.focusOffShortcut, false, count);
  EXPECT_EQ(desktop->restored, 1);
  // Counts the run that had nothing to do as well: the callback comes even then, so a caller
  // waiting for it can go on.
  EXPECT_EQ(done, 3);
  EXPECT_TRUE(warnings.empty());

  // A name of one's own that PATH lacks: said, and nothing turned.
  focus.run("my-dnd-on", true, count);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings.front(), "Do Not Disturb stays as it is: no program \u201cmy-dnd-on\u201d on your PATH.");
  // Still the one from the start: a named program that can't be found doesn't fall back to the
  // desktop's switch. The callback comes all the same, which makes four.
  EXPECT_EQ(desktop->turnedOn, 1);
  EXPECT_EQ(done, 4);

  // A desktop without a switch: the setting says so and can't be turned on
  // until a program is named that PATH has.
  desktop->name.reset();
  f.model().windows().showSettings(SettingsTab::recording);
  QWidget* page = static_cast<SettingsView*>(f.model().windows().settingsWindow())->page(SettingsTab::recording);
  auto* toggle = page->findChild<QCheckBox*>("doNotDisturb");
  auto* none = page->findChild<QLabel*>("noDoNotDisturb");
  auto* onField = page->findChild<QLineEdit*>("focusOnShortcut");
  ASSERT_TRUE(toggle && none && onField);
  EXPECT_FALSE(toggle->isEnabled());
  EXPECT_FALSE(none->isHidden());
  EXPECT_FALSE(onField->isHidden()) << "the names stay in reach";
  focus.run(defaults.focusOnShortcut, true, count);
  EXPECT_EQ(warnings.back(), "Do Not Disturb stays as it is: this desktop has no switch Pictrove can turn. Name a "
                             "program that turns it on in Settings, Recording.");
  { std::ofstream(bin / "quiet-on") << "#!/bin/sh\n"; }
  // The lookup wants a file that may be executed; writing it alone wouldn't be enough.
  std::filesystem::permissions(bin / "quiet-on", std::filesystem::perms::owner_all);
  onField->clear();
  // Typed key by key, as a user would, so the toggle is seen to come alive from the edit itself,
  // without reopening the page.
  QTest::keyClicks(onField, "quiet-on");
  EXPECT_TRUE(toggle->isEnabled());
  EXPECT_TRUE(none->isHidden());
  ::setenv("PATH", oldPath.c_str(), 1);
}

// Goes from the names typed in Settings to the lookup on PATH and the status line, through the
// cases of a missing, a plain, a non-executable and a path-like name.
TEST(RecordingStageExtras, FocusProgramsAreNamedAndCheckedOnPath) {
  ModelFixture f;
  f.change([](CapturePreferences& p) { p.recording.doNotDisturb = true; });
  const std::filesystem::path bin = f.folder.path() / "bin";
  std::filesystem::create_directories(bin);
  // The space is part of the file's name: a field's text is taken as one program name and isn't
  // split into a command and arguments.
  const std::filesystem::path on = bin / "dnd on";
  { std::ofstream(on) << "#!/bin/sh\n"; }
  std::filesystem::permissions(on, std::filesystem::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // A relative entry never counts, even where the program is.
  ::setenv("PATH", ("bin:" + bin.string()).c_str(), 1);
  // Makes the relative "bin" entry of PATH point at a real folder, the same one as the absolute
  // entry.
  QDir::setCurrent(QString::fromStdString(f.folder.path().string()));
  { std::ofstream(bin / "quiet") << "#!/bin/sh\n"; }
  // Present but only readable, so the first check has to report it as not found.
  std::filesystem::permissions(bin / "quiet", std::filesystem::perms::owner_read);

  f.model().windows().showSettings(SettingsTab::recording);
  QWidget* page = static_cast<SettingsView*>(f.model().windows().settingsWindow())->page(SettingsTab::recording);
  auto* onField = page->findChild<QLineEdit*>("focusOnShortcut");
  auto* offField = page->findChild<QLineEdit*>("focusOffShortcut");
  auto* check = page->findChild<QPushButton*>("checkFocusPrograms");
  auto* status = page->findChild<QLabel*>("focusProgramsStatus");
  ASSERT_TRUE(onField && offField && check && status);
  // The standard names stand for the desktop's own switch: no program.
  EXPECT_EQ(onField->text(), "");
  EXPECT_EQ(offField->text(), "");
  EXPECT_EQ(onField->placeholderText(), "None: the desktop's own switch");
  check->click();
  EXPECT_EQ(status->text(), "No programs are named: the desktop's own switch is used.");
  onField->clear();
  QTest::keyClicks(onField, "  dnd on ");
  offField->clear();
  QTest::keyClicks(offField, "quiet");
  // Stored as typed, spaces included; the trimming happens when the program is looked up.
  EXPECT_EQ(f.model().preferences().recording.focusOnShortcut, "  dnd on ");
  EXPECT_EQ(f.model().preferences().recording.focusOffShortcut, "quiet");
  check->click();
  // Not executable: missing; the name with spaces is found trimmed.
  EXPECT_EQ(status->text(), "Not found on your PATH: \"quiet\".");
  // Only the file changes, not the field: a second check looks at the disk again.
  std::filesystem::permissions(bin / "quiet", std::filesystem::perms::owner_all);
  check->click();
  EXPECT_EQ(status->text(), "Both programs are ready.");
  offField->clear();
  // Joined to the bin folder this would lead to the very file that was just found, yet a name with
  // a path in it is refused.
  QTest::keyClicks(offField, "../bin/quiet");
  check->click();
  EXPECT_EQ(status->text(), "Not found on your PATH: \"../bin/quiet\".");
  // Emptied, a field goes back to the desktop's own switch.
  offField->selectAll();
  // Emptied by a key press, because QLineEdit::clear() sends textChanged but not textEdited, while
  // an edit by hand sends both.
  QTest::keyClick(offField, Qt::Key_Backspace);
  // The preference holds the standard name again, while the field shows it as blank.
  EXPECT_EQ(f.model().preferences().recording.focusOffShortcut, "Pictrove Focus Off");
  EXPECT_EQ(offField->text(), "");
  check->click();
  // In the singular, since the off field now names no program and just "dnd on" was checked.
  EXPECT_EQ(status->text(), "The program is ready.");
  ::setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
}  // namespace pictrove
