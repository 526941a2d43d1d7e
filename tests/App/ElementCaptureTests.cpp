/*
 * Checks element capture from the pointer to the saved image, along with the two settings that
 * hang on it. The picker tests drive a real overlay with synthetic mouse and key events while a
 * fake accessibility reader answers with a fixed chain of parts, at a chosen delay. The capture
 * tests go through the capture service instead, with the picker's answer planted in the fakes, and
 * look at the files, history, beeps and requests that follow. Reads and switching run away from
 * the test's own thread of control, so nearly each step waits for a condition or settles a lane
 * before it looks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "App/Capture/ElementOverlayView.h"
#include "App/Capture/ElementPicker.h"
#include "App/Capture/ElementReader.h"
#include "App/Capture/GlassPill.h"
#include "App/Capture/OverlayWindow.h"
#include "App/SendToAgent/AgentToast.h"
#include "Platform/Linux/Accessibility/AccessibilitySwitch.h"
#include "Core/Actions/ActionID.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/CaptureServiceFixture.h"

namespace pictrove {
namespace {

using namespace std::chrono_literals;

constexpr const char* elementShotName = "Screenshot 2026-06-12 at 03.22.47.png";

AccessibilityNode node(const char* role, Rect frame, std::optional<std::string> name = std::nullopt) {
  return AccessibilityNode{role, std::nullopt, std::move(name), frame};
}

// A window of process 77 holding a panel holding a button; the display is
// 400 × 300, so Quartz and view points agree.
struct PickerFixture {
  DisplayInfo display{1, Rect(0, 0, 400, 300), 1};
  WindowCandidate window{5, Rect(80, 40, 300, 200), 0, 77, "Notes", "todo.txt", 1};
  AccessibilityNode button = node("AXButton", Rect(120, 80, 60, 20), "Save");
  AccessibilityNode panel = node("AXGroup", Rect(100, 60, 200, 100));
  AccessibilityNode frame = node("AXWindow", Rect(80, 40, 300, 200));
  std::shared_ptr<FakeAccessibilityElements::State> state = std::make_shared<FakeAccessibilityElements::State>();
  // The factory gives each read a new fake over the same shared `state`, so a test can change the
  // delay or the chains after the fixture is built. It captures `this`, which ties the reader to
  // this one fixture object, and `state` has to be declared before it.
  ElementReader reader{[this] { return std::make_unique<FakeAccessibilityElements>(state); }};
  ElementPicker picker{reader};
  std::optional<ElementPick> picked;
  // Counted rather than flagged, so a callback that ran twice would show as 2.
  int answers = 0;

  // The chain runs from the innermost part outward and is keyed by 77, the process number in
  // `window`. The application part at its end has an empty frame and yields no level, which is why
  // the tests count three levels from four parts.
  PickerFixture() { state->chains[77] = {button, panel, frame, node("AXApplication", Rect())}; }

  // The pointer at (150, 90) in Quartz points.
  void start(bool allowed = true) {
    // The pointer is given with y counted from the bottom: on a display 300 high, 210 is 300 - 90,
    // so it lands inside the button, which spans 120 to 180 across and 80 to 100 down.
    picker.pick({display}, {}, {window}, 4242, Rect(0, 0, 400, 300), Point{150, 210}, allowed,
                [this](std::optional<ElementPick> pick) {
                  ++answers;
                  picked = std::move(pick);
                });
  }
  // Needs a pick in progress: once the pick has ended, `windows()` is empty and there is no front
  // window to take.
  ElementOverlayView* view() { return static_cast<ElementOverlayView*>(picker.windows().front()->content()); }
  void move(QPoint to) {
    QMouseEvent event(QEvent::MouseMove, QPointF(to), QPointF(to), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &event);
  }
};

TEST(ElementPicker, LevelsGoFromTheButtonUpToTheWindowAndAPickCarriesTheChosenOne) {
  PickerFixture f;
  f.start();
  // Until the parts arrive the window shows.
  ASSERT_TRUE(f.view()->highlight());
  EXPECT_EQ(f.view()->highlight()->title, "Notes: todo.txt");
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.picker.levels().size() == 3; }, 3000));
  EXPECT_EQ(f.view()->highlight()->frame, f.button.frame);
  EXPECT_EQ(f.view()->highlight()->title, "Button \u201CSave\u201D");
  EXPECT_EQ(f.view()->label().text(), "Button \u201CSave\u201D   60 \u00D7 20");

  QTest::keyClick(f.view(), Qt::Key_Up);
  EXPECT_EQ(f.view()->highlight()->frame, f.panel.frame);
  QTest::keyClick(f.view(), Qt::Key_Up);
  QTest::keyClick(f.view(), Qt::Key_Up);  // no further than the window
  // Levels count from 0 at the button. Three presses of Up go 1, 2, 2, and the Down that follows
  // goes back to 1, so Return picks the panel.
  EXPECT_EQ(f.picker.level(), 2u);
  EXPECT_EQ(f.view()->highlight()->title, "Notes: todo.txt");
  QTest::keyClick(f.view(), Qt::Key_Down);
  QTest::keyClick(f.view(), Qt::Key_Return);
  ASSERT_EQ(f.answers, 1);
  ASSERT_TRUE(f.picked);
  EXPECT_EQ(f.picked->target, ElementTarget::element(f.panel.frame, f.panel));
  EXPECT_EQ(f.picked->window, f.window);
  EXPECT_TRUE(f.picker.windows().empty());
}

TEST(ElementPicker, AnAnswerForAPointThePointerLeftIsDropped) {
  PickerFixture f;
  f.state->delay = 300ms;
  f.start();
  // Off the window before the slow program answers for the old point.
  f.move(QPoint(20, 20));
  // Twice the 300 ms delay, so the answer for the old point has had time to come in and be thrown
  // away before the levels are checked.
  QTest::qWait(600);
  EXPECT_TRUE(f.picker.levels().empty());
  EXPECT_FALSE(f.view()->highlight());
  // Back on it, the parts arrive for the new point.
  f.move(QPoint(130, 85));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.picker.levels().empty(); }, 3000));
  EXPECT_EQ(f.view()->highlight()->frame, f.button.frame);
}

TEST(ElementPicker, AClickWaitsForThePartsUnderItButNotForAProgramThatNeverAnswers) {
  {
    PickerFixture f;
    f.state->delay = 150ms;
    f.start();
    // The click lands while the 150 ms read is still running. The pick must carry the button, so
    // the click is held until the parts are there instead of being answered with the window.
    QTest::mouseClick(f.view(), Qt::LeftButton, Qt::NoModifier, QPoint(130, 85));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.answers == 1; }, 3000));
    EXPECT_EQ(f.picked->target.kind, ElementTarget::Kind::element);
    EXPECT_EQ(f.picked->target.node, f.button);
  }
  {
    PickerFixture f;
    f.state->delay = 1600ms;
    f.start();
    QTest::mouseClick(f.view(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 90));
    // Still unanswered right after the click, so the picker does give the program a chance first.
    // The whole window then comes back as the target although the parts would have taken 1600 ms,
    // so the wait has an end of its own.
    EXPECT_EQ(f.answers, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.answers == 1; }, 3000));
    EXPECT_EQ(f.picked->target, ElementTarget::ofWindow(f.window));
  }
}

TEST(ElementPicker, WithoutAccessibilityOrADisplayItAsksNoProgram) {
  PickerFixture f;
  f.start(false);
  QTest::qWait(200);
  EXPECT_EQ(f.state->reads, 0);
  EXPECT_EQ(f.view()->highlight()->frame, f.window.frame);
  // Over the bare desktop a click is a cancel.
  QTest::mouseClick(f.view(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(f.answers, 1);
  EXPECT_FALSE(f.picked);

  int answers = 0;
  ElementPicker none(f.reader);
  none.pick({}, {}, {f.window}, 4242, Rect(), Point{}, true, [&](std::optional<ElementPick> pick) {
    ++answers;
    EXPECT_FALSE(pick);
  });
  // Checked without running the event loop: with no display to cover, `pick` answers with nothing
  // before it returns.
  EXPECT_EQ(answers, 1);
  EXPECT_TRUE(none.windows().empty());
}

// The capture service with element capture switched on, which is off by default, as the first
// capture test relies on.
struct ElementFlow : CaptureServiceFixture {
  ElementFlow() {
    change([](CapturePreferences& p) { p.elementCapture.enabled = true; });
  }
  // Runs one element capture to its end.
  void captureElement() {
    capture().captureElement();
    // A failed ASSERT here leaves only this helper, not the test that called it, so the test's own
    // checks still run afterwards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isPicking(); }, 3000));
    EXPECT_TRUE(ModelFixture::settleScreenshots());
  }
};

TEST(ElementCapture, SwitchedOffItOpensSettingsOnTheCaptureTab) {
  CaptureServiceFixture f;
  f.capture().captureElement();
  EXPECT_EQ(f.settingsShown, std::vector<SettingsTab>{SettingsTab::capture});
  EXPECT_EQ(f.fakes.surfaces.elementPicks, 0);
  EXPECT_FALSE(f.isPicking());
}

TEST(ElementCapture, AnElementIsCroppedWithItsPaddingAndAWindowCapturedWhole) {
  ElementFlow f;
  f.change([](CapturePreferences& p) { p.elementCapture.padding = 8; });
  AccessibilityNode button = node("AXButton", Rect(50, 60, 100, 40));
  f.fakes.surfaces.element = ElementPick{ElementTarget::element(button.frame, button), std::nullopt};
  f.captureElement();
  EXPECT_EQ(f.fakes.surfaces.elementAllowed, true);
  EXPECT_EQ(f.fakes.surfaces.accessibilityRequests, 0);
  std::filesystem::path saved = f.fakes.saveFolder() / elementShotName;
  ASSERT_EQ(ModelFixture::files(f.fakes.saveFolder()), std::vector{saved});
  // The frame (50, 60, 100, 40) grows by 8 on each side: the origin moves to (42, 52) and the size
  // becomes 100 + 16 by 40 + 16, which is 116 by 56.
  EXPECT_TRUE(samePixels(QImage(QString::fromStdString(saved.string())),
                         f.fakes.screen.displayImages[1].copy(42, 52, 116, 56)));

  // Off every display: a beep and nothing more.
  f.fakes.surfaces.element = ElementPick{ElementTarget::element(Rect(900, 900, 40, 40), button), std::nullopt};
  f.captureElement();
  EXPECT_EQ(f.beeps, 1);
  EXPECT_EQ(ModelFixture::files(f.fakes.saveFolder()).size(), 1u);

  WindowCandidate window{9, Rect(0, 0, 30, 20), 0, 77, "Notes", std::nullopt, 1};
  f.fakes.screen.windowImages[9] = patternImage(30, 20, 3);
  f.fakes.surfaces.element = ElementPick{ElementTarget::ofWindow(window), window};
  // Moves the clock to 03:23:20 UTC, 33 seconds after the time in `elementShotName`, so the second
  // capture doesn't share the first one's moment.
  f.fakes.now = Date{1781234600};
  f.captureElement();
  // One entry from the padded element and one from the window; the beeped attempt left none. The
  // newest stands first.
  ASSERT_EQ(f.history().entries.size(), 2u);
  QImage whole(QString::fromStdString(f.history().entries.front().path));
  EXPECT_TRUE(samePixels(whole, f.fakes.screen.windowImages[9]));
}

TEST(ElementCapture, TheAccessibilityRequestShowsOnceThenWholeWindowsArePicked) {
  ElementFlow f;
  f.fakes.elements->allowed = false;
  f.captureElement();
  EXPECT_EQ(f.fakes.surfaces.accessibilityRequests, 1);
  // The answer is kept in the defaults, and the second capture below finds it there: the request
  // count stays at 1 while the pick count goes to 2.
  EXPECT_EQ(f.fakes.defaults.boolValue("elementCapture.askedForAccessibility"), true);
  EXPECT_EQ(f.fakes.surfaces.elementPicks, 1);
  EXPECT_EQ(f.fakes.surfaces.elementAllowed, false);

  f.captureElement();
  EXPECT_EQ(f.fakes.surfaces.accessibilityRequests, 1);
  EXPECT_EQ(f.fakes.surfaces.elementPicks, 2);
  EXPECT_FALSE(f.isPicking());
}

TEST(ElementCapture, TheSessionsAccessibilityIsOnExactlyWhileElementCaptureIs) {
  ModelFixture f;
  f.model();
  EXPECT_EQ(f.accessibilityStatus.enabled, false);
  f.change([](CapturePreferences& p) { p.elementCapture.enabled = true; });
  ASSERT_TRUE(settleLanes({AccessibilitySwitch::lane}));
  EXPECT_EQ(f.accessibilityStatus.enabled, true);
  // Started again with it on, and quitting puts the session back.
  f.restart();
  ASSERT_TRUE(settleLanes({AccessibilitySwitch::lane}));
  EXPECT_EQ(f.accessibilityStatus.enabled, true);
  // The session was already on when the second start found it. Ending at false shows that this
  // start did not take the state it found for the one to go back to.
  f.change([](CapturePreferences& p) { p.elementCapture.enabled = false; });
  ASSERT_TRUE(settleLanes({AccessibilitySwitch::lane}));
  EXPECT_EQ(f.accessibilityStatus.enabled, false);
}

// A browser shows its address bar to readers only with the session's
// accessibility on; element capture may hold it too.
TEST(ElementCapture, TheSessionsAccessibilityIsOnWhileTheBrowserAddressIsIncluded) {
  ModelFixture f;
  f.model();
  f.change([](CapturePreferences& p) { p.agent.includeBrowserAddress = true; });
  ASSERT_TRUE(settleLanes({AccessibilitySwitch::lane}));
  EXPECT_EQ(f.accessibilityStatus.enabled, true);
  f.restart();
  ASSERT_TRUE(settleLanes({AccessibilitySwitch::lane}));
  EXPECT_EQ(f.accessibilityStatus.enabled, true);
  // Element capture goes on before the browser address goes off, so one of the two needs the
  // session throughout. In the other order the check would also pass if the switch simply followed
  // the last change.
  f.change([](CapturePreferences& p) { p.elementCapture.enabled = true; });
  f.change([](CapturePreferences& p) { p.agent.includeBrowserAddress = false; });
  ASSERT_TRUE(settleLanes({AccessibilitySwitch::lane}));
  EXPECT_EQ(f.accessibilityStatus.enabled, true) << "element capture still needs it";
  f.change([](CapturePreferences& p) { p.elementCapture.enabled = false; });
  ASSERT_TRUE(settleLanes({AccessibilitySwitch::lane}));
  EXPECT_EQ(f.accessibilityStatus.enabled, false);
}

TEST(CleanCapture, EachSwitchFlipsItsSettingAndOthersChangeNothing) {
  struct Case {
    ActionID id;
    CleanCapturePreferences before, after;
    const char* note;  // none: nothing shows
  };
  using M = MenuBarCleanup;
  // The menu bar setting has four values but its toggle only two outcomes: from `keep` it goes to
  // `hideIcons`, and from `hideClock` or `hideMenuBar` back to `keep`. The last row passes an
  // action that is no clean capture switch and expects neither a change nor a notice.
  const Case cases[] = {
      {ActionID::toggleHideNotifications, {false, false, M::keep}, {true, false, M::keep},
       "Notifications are left out of captures"},
      {ActionID::toggleHideNotifications, {true, true, M::hideClock}, {false, true, M::hideClock},
       "Notifications show in captures"},
      {ActionID::toggleHideDesktopIcons, {false, false, M::keep}, {false, true, M::keep},
       "Desktop icons are left out of captures"},
      {ActionID::toggleHideDesktopIcons, {false, true, M::keep}, {false, false, M::keep},
       "Desktop icons show in captures"},
      {ActionID::toggleHideMenuBarIcons, {false, false, M::keep}, {false, false, M::hideIcons},
       "Full-screen captures: Hide tray icons and the clock"},
      {ActionID::toggleHideMenuBarIcons, {false, false, M::hideClock}, {false, false, M::keep},
       "Full-screen captures: Show everything"},
      {ActionID::toggleHideMenuBarIcons, {false, false, M::hideMenuBar}, {false, false, M::keep},
       "Full-screen captures: Show everything"},
      {ActionID::captureArea, {true, false, M::hideIcons}, {true, false, M::hideIcons}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.rawValue);
    CaptureServiceFixture f;
    f.change([&](CapturePreferences& p) { p.cleanCapture = c.before; });
    // Puts away a notice that is already up, so one found visible after the toggle was shown by
    // the toggle.
    if (QWidget* old = f.toast.current()) old->hide();
    f.capture().toggleCleanCapture(c.id);
    QWidget* toast = f.toast.current();
    QString shown = toast != nullptr && toast->isVisible()
                        ? toast->findChild<QLabel*>(QStringLiteral("ToastText"))->text()
                        : QString();
    EXPECT_EQ(shown.toStdString(), c.note == nullptr ? "" : c.note);
    EXPECT_EQ(f.state().preferences().cleanCapture, c.after);
    // Read afresh from the defaults, which shows that the change was saved and not just held in
    // memory.
    EXPECT_EQ(CapturePreferences::load(f.fakes.defaults).cleanCapture, c.after);
  }
}

}  // namespace
}  // namespace pictrove
