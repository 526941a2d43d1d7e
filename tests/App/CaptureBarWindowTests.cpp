// The capture bar on a model of fakes: its buttons, keys by their place on
// the keyboard, the timer it saves, and how it closes.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include "App/Capture/CaptureBarPanel.h"
#include "App/Capture/CaptureBarState.h"
#include "App/Capture/CaptureBarWindow.h"
#include "App/Settings/WindowCoordinator.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

// The scan code says where a key sits and the keysym what it types. Keeping them apart lets a test
// press one place under two layouts: 11 is both the US 2 and the French é.
struct Key {
  std::uint32_t scanCode;  // X keycode
  std::uint32_t keysym;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// What the X server reports for these keys on a US keyboard, and for the
// number row's 2 on a French one (é, unshifted).
constexpr Key two{11, 0x32}, frenchTwo{11, 0xe9}, nine{18, 0x39}, five{14, 0x35}, escape{9, 0xff1b},
    tab{23, 0xff09}, shiftTab{23, 0xfe20, Qt::ShiftModifier}, left{113, 0xff51}, letterA{38, 0x61};

// The Qt key is left unknown, so the panel has to go by the scan code, keysym and modifiers.
// sendEvent returns after the panel has handled the key, so its effects can be checked on the next
// line, even that the panel is gone.
void press(QWidget* panel, Key key) {
  QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, key.modifiers, key.scanCode, key.keysym, 0);
  QApplication::sendEvent(panel, &event);
}

struct BarFixture {
  ModelFixture f;
  // The bar has to be switched on here: with it off the shortcut leads to the settings, as the
  // last test shows.
  BarFixture() {
    f.change([](CapturePreferences& p) { p.captureModes.captureBar = true; });
  }
  CaptureBarWindow& bar() { return f.model().captureBar(); }
  std::vector<QString> titles() {
    std::vector<QString> out;
    for (const CaptureBarButton& b : bar().state()->buttons())
      out.push_back(QStringLiteral("%1 %2").arg(bar().panel()->title(b)).arg(b.digit));
    return out;
  }
};

TEST(CaptureBarWindow, ShowsTheModesThatAreOnNumberedInOrder) {
  BarFixture b;
  b.f.model().perform(HotkeyAction::captureBar);
  ASSERT_NE(b.bar().panel(), nullptr);
  EXPECT_TRUE(b.bar().panel()->isVisible());
  EXPECT_EQ(b.titles(), (std::vector<QString>{"Area 1", "Window 2", "Full Screen 3", "Record 4", "Timer Off 5"}));
  b.bar().close();

  b.f.change([](CapturePreferences& p) {
    p.captureModes.scrolling = p.captureModes.captureText = true;
    p.captureModes.selfTimer = 5;
  });
  b.bar().show();
  EXPECT_EQ(b.titles(), (std::vector<QString>{"Area 1", "Window 2", "Full Screen 3", "Scrolling 4", "Text 5",
                                              "Record 6", "Timer 5 s 7"}));
  // Opened again, it replaces the bar.
  CaptureBarPanel* first = b.bar().panel();
  b.bar().show();
  EXPECT_NE(b.bar().panel(), first);
  EXPECT_FALSE(first->isVisible());
}

TEST(CaptureBarWindow, DigitsRunTheirButtonByPlaceAndOthersKeepTheBarOpen) {
  // Both keys share scan code 11, so both must run the second button, Window, whatever they type.
  for (Key key : {two, frenchTwo}) {
    SCOPED_TRACE(key.keysym);
    BarFixture b;
    b.bar().show();
    press(b.bar().panel(), nine);
    press(b.bar().panel(), letterA);
    ASSERT_NE(b.bar().panel(), nullptr) << "9 of five buttons, or a letter, keeps the bar";
    EXPECT_EQ(b.bar().state()->selected(), 0);
    // A QPointer turns null when the panel is deleted, so the check at the end holds whether the
    // closed bar is hidden or already destroyed.
    QPointer<CaptureBarPanel> panel = b.bar().panel();
    press(panel, key);
    // The bar is gone before the picker shows.
    EXPECT_EQ(b.bar().panel(), nullptr);
    // Still 0 right after the key, because the pick starts from a later turn of the event loop;
    // the next line waits up to two seconds for it.
    EXPECT_EQ(b.f.surfaces.windowPicks, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.f.surfaces.windowPicks == 1; }, 2000));
    EXPECT_TRUE(!panel || !panel->isVisible());
  }
}

TEST(CaptureBarWindow, ArrowsAndTabWrap) {
  BarFixture b;
  b.bar().show();
  CaptureBarPanel* panel = b.bar().panel();
  press(panel, left);
  // Five buttons have indexes 0 to 4: left from 0 wraps to 4, Tab from there to 0, and Shift+Tab
  // back to 4.
  EXPECT_EQ(b.bar().state()->selected(), 4);
  press(panel, tab);
  EXPECT_EQ(b.bar().state()->selected(), 0);
  press(panel, shiftTab);
  EXPECT_EQ(b.bar().state()->selected(), 4);
}

TEST(CaptureBarWindow, TheTimerStepsThroughItsValuesSavesThemAndKeepsTheBar) {
  BarFixture b;
  b.bar().show();
  std::vector<int> stored;
  std::vector<QString> titles;
  // Four presses go once round the values: 3, 5, 10 and back to off, stored as 0.
  for (int i = 0; i < 4; ++i) {
    press(b.bar().panel(), five);
    ASSERT_NE(b.bar().panel(), nullptr);
    // Loaded from the defaults anew, so it checks what was saved and not what the bar holds in
    // memory.
    stored.push_back(CapturePreferences::load(b.f.defaults).captureModes.selfTimer);
    titles.push_back(b.bar().panel()->title(b.bar().state()->buttons().back()));
  }
  EXPECT_EQ(stored, (std::vector<int>{3, 5, 10, 0}));
  EXPECT_EQ(titles, (std::vector<QString>{"Timer 3 s", "Timer 5 s", "Timer 10 s", "Timer Off"}));
  EXPECT_EQ(b.bar().state()->selected(), 4);
}

TEST(CaptureBarWindow, EscapeTheCloseButtonAndTheShortcutCloseIt) {
  BarFixture b;
  b.bar().show();
  press(b.bar().panel(), escape);
  EXPECT_EQ(b.bar().panel(), nullptr);
  b.f.model().perform(HotkeyAction::captureBar);
  ASSERT_NE(b.bar().panel(), nullptr);
  b.f.model().perform(HotkeyAction::captureBar);
  EXPECT_EQ(b.bar().panel(), nullptr);
  b.bar().show();
  // Calls the panel's handler directly, so the test doesn't depend on the desktop moving the
  // focus.
  b.bar().panel()->onResignKey();
  EXPECT_EQ(b.bar().panel(), nullptr) << "losing the focus closes it";
  b.bar().close();  // twice is harmless
}

TEST(CaptureBarWindow, SwitchedOffTheShortcutOpensSettingsOnTheCaptureTab) {
  // A plain ModelFixture instead of BarFixture, which would switch the bar on.
  ModelFixture f;
  f.model().perform(HotkeyAction::captureBar);
  EXPECT_EQ(f.model().captureBar().panel(), nullptr);
  EXPECT_EQ(f.model().windows().settingsTab(), SettingsTab::capture);
  ASSERT_NE(f.model().windows().settingsWindow(), nullptr);
  f.model().windows().settingsWindow()->hide();
}

}  // namespace
}  // namespace pictrove
