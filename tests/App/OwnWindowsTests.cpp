// Our windows while a capture or recording keeps them off the screen, with
// the real surfaces and the real toast over Qt's offscreen platform: a window
// on the screen is one whose platform window Qt made visible.
#include <gtest/gtest.h>

#include <utility>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "App/Capture/QtCaptureSurfaces.h"
#include "App/SendToAgent/AgentToast.h"
#include "Platform/Fake/FakeOwnWindows.h"
#include "Platform/Fake/FakeScreenBackend.h"

namespace pictrove {
namespace {

bool onScreen(QWidget* widget) {
  return widget->isVisible() && widget->windowHandle() != nullptr && widget->windowHandle()->isVisible();
}

// A Quick Access card or notch panel: up by itself, never focused.
std::unique_ptr<QWidget> panel() {
  return std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
}

struct Surfaces {
  FakeScreenBackend screen;
  FakeOwnWindows windows;
  QtCaptureSurfaces surfaces{screen, windows};
  bool recording = false;
  Surfaces() {
    screen.onlyBackground = true;
    surfaces.recording = [this] { return recording; };
  }
  void hide() {
    bool ran = false;
    surfaces.hideOwnWindows([&ran] { ran = true; });
    for (int i = 0; i < 50 && !ran; ++i) QTest::qWait(20);
    ASSERT_TRUE(ran);
  }
};

TEST(OwnWindows, CardsToastsAndPanelsThatComeUpWhileHiddenStayOffTheScreenUntilTheyComeBack) {
  Surfaces s;
  auto before = panel();
  before->show();
  s.hide();
  s.recording = true;
  EXPECT_FALSE(onScreen(before.get()));

  auto card = panel();
  card->show();
  AgentToast notices;
  notices.show("Copied", "doc.on.doc", 30);
  QWidget* toast = notices.current();
  ASSERT_NE(toast, nullptr);
  // What the person opens shows: the editor, the settings.
  QWidget editor;
  editor.show();
  QApplication::processEvents();
  EXPECT_TRUE(card->isVisible());
  EXPECT_FALSE(onScreen(card.get()));
  EXPECT_FALSE(onScreen(toast));
  EXPECT_TRUE(onScreen(&editor));

  // A capture taken during the recording hides the editor and ends; the
  // editor comes back, the rest stays off until the recording ends.
  s.hide();
  EXPECT_FALSE(onScreen(&editor));
  s.surfaces.showOwnWindows();
  EXPECT_TRUE(onScreen(&editor));
  EXPECT_FALSE(onScreen(before.get()));
  EXPECT_FALSE(onScreen(card.get()));

  // A card closed meanwhile stays closed.
  auto closed = panel();
  closed->show();
  closed->hide();

  s.recording = false;
  s.surfaces.showOwnWindows();
  QApplication::processEvents();
  EXPECT_TRUE(onScreen(before.get()));
  EXPECT_TRUE(onScreen(card.get()));
  EXPECT_TRUE(onScreen(toast));
  EXPECT_FALSE(closed->isVisible());

  // Once back, new ones show at once.
  auto later = panel();
  later->show();
  EXPECT_TRUE(onScreen(later.get()));
  toast->hide();
}

// A card the desktop keeps in place goes aside for a capture, still mapped
// (unmapped, the desktop would place it anew as it came back), and the
// capture goes on once the desktop has it out of sight; one the desktop
// can't take aside in time is hidden after all. Both come back at the end,
// and during a recording what was set aside for it stays aside.
TEST(OwnWindows, ACardTheDesktopKeepsGoesAsideWithoutBeingUnmapped) {
  for (bool gone : {true, false}) {
    SCOPED_TRACE(gone);
    Surfaces s;
    auto card = panel();
    auto notch = panel();
    card->show();
    notch->show();
    s.windows.keptAside = {card->windowHandle()};
    bool ran = false;
    s.surfaces.hideOwnWindows([&ran] { ran = true; });
    QApplication::processEvents();
    EXPECT_FALSE(ran) << "the capture went on before the desktop had the card out of sight";
    EXPECT_TRUE(onScreen(card.get())) << "the card was unmapped";
    ASSERT_TRUE(s.windows.setAsideDone);
    std::exchange(s.windows.setAsideDone, nullptr)(gone);
    for (int i = 0; i < 50 && !ran; ++i) QTest::qWait(20);
    EXPECT_TRUE(ran);
    EXPECT_EQ(onScreen(card.get()), gone);
    EXPECT_EQ(s.windows.aside.size(), gone ? 1u : 0u);
    EXPECT_FALSE(onScreen(notch.get()));
    s.surfaces.showOwnWindows();
    QApplication::processEvents();
    EXPECT_TRUE(onScreen(card.get()));
    EXPECT_TRUE(onScreen(notch.get()));
    EXPECT_TRUE(s.windows.aside.empty()) << "the card wasn't brought back";
  }

  Surfaces s;
  auto card = panel();
  card->show();
  s.windows.keptAside = {card->windowHandle()};
  // The recording's own hiding.
  s.surfaces.hideOwnWindows([] {});
  std::exchange(s.windows.setAsideDone, nullptr)(true);
  s.recording = true;
  // A capture taken during the recording ends: the card stays aside.
  s.surfaces.hideOwnWindows([] {});
  s.surfaces.showOwnWindows();
  EXPECT_EQ(s.windows.aside.size(), 1u);
  s.recording = false;
  s.surfaces.showOwnWindows();
  EXPECT_TRUE(s.windows.aside.empty());
}

// While a window of ours that the window manager never sees is up, the
// contents of the windows under it are kept, from before it covers them, so
// that the server paints them back itself once a capture hides it.
TEST(OwnWindows, WindowContentsAreKeptWhileACardIsUpOrCleanCaptureNeedsThem) {
  Surfaces s;
  auto card = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                                                     Qt::X11BypassWindowManagerHint);
  bool cardWasMapped = false;
  s.screen.keepingContents = [&] { cardWasMapped = onScreen(card.get()); };
  EXPECT_FALSE(s.screen.keepsContents);

  card->show();
  EXPECT_TRUE(s.screen.keepsContents) << "a card";
  EXPECT_FALSE(cardWasMapped) << "kept only once the card covered them";
  s.hide();
  EXPECT_TRUE(s.screen.keepsContents) << "the card is hidden for a capture";
  s.surfaces.showOwnWindows();
  EXPECT_TRUE(s.screen.keepsContents) << "the card is back";
  card->hide();
  EXPECT_FALSE(s.screen.keepsContents) << "no card is up";

  s.surfaces.keepWindowContents(true);
  EXPECT_TRUE(s.screen.keepsContents) << "for clean capture";
  card->show();
  card->hide();
  EXPECT_TRUE(s.screen.keepsContents) << "for clean capture, after a card";
  s.surfaces.keepWindowContents(false);
  EXPECT_FALSE(s.screen.keepsContents) << "clean capture off";

  // The editor and the like the window manager frames: a grab reads what
  // they cover without taking them off the screen.
  auto managed = panel();
  managed->show();
  EXPECT_TRUE(s.screen.keepsContents) << "a managed window";
  managed->hide();
  EXPECT_FALSE(s.screen.keepsContents) << "nothing of ours is up";
}

// Where hiding our windows would mean waiting for the screen to settle, a
// grab is tried around them first; where that can't be had, or hiding costs
// nothing, they go off the screen as before.
TEST(OwnWindows, AGrabIsTriedAroundOurWindowsWhereHidingThemWouldWait) {
  struct Case {
    const char* name;
    bool card, framed, compositing, recording, aroundWorks;
    bool tried, hidden;
  };
  const Case cases[] = {
      {"nothing of ours up", false, false, false, false, true, false, false},
      {"a card, which the server paints over at once", true, false, false, false, true, false, true},
      {"a card under a compositing manager", true, false, true, false, true, true, false},
      {"a framed window", false, true, false, false, true, true, false},
      {"a framed window, the grab around it can't be had", false, true, false, false, false, true, true},
      {"a framed window while recording", false, true, false, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surfaces s;
    s.screen.compositing = c.compositing;
    s.recording = c.recording;
    auto card = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                                                       Qt::X11BypassWindowManagerHint);
    auto framed = panel();
    if (c.card) card->show();
    if (c.framed) framed->show();
    bool tried = false, hiddenWhileTried = false, ran = false;
    s.surfaces.clearAroundOwnWindows(
        [&] {
          tried = true;
          hiddenWhileTried = (c.card && !onScreen(card.get())) || (c.framed && !onScreen(framed.get()));
          return c.aroundWorks;
        },
        [&] { ran = true; });
    bool grabbedAround = tried && c.aroundWorks;
    for (int i = 0; i < 50 && !ran && !grabbedAround; ++i) QTest::qWait(20);
    EXPECT_EQ(tried, c.tried);
    EXPECT_FALSE(hiddenWhileTried);
    EXPECT_EQ(ran, !grabbedAround) << "one way or the other, once";
    QWidget* shown = c.card ? card.get() : c.framed ? framed.get() : nullptr;
    if (shown != nullptr) {
      EXPECT_EQ(onScreen(shown), !c.hidden);
    }
    s.recording = false;
    s.surfaces.showOwnWindows();
    if (shown != nullptr) {
      EXPECT_TRUE(onScreen(shown));
    }
  }
}

// Where a still is the compositor's next frame and the compositor may hold
// a change to its windows for a while (sway), the still waits for the
// server to have read that our windows went and for every change of ours it
// may still hold, not for the screen to settle; elsewhere it settles as
// before.
TEST(OwnWindows, AStillWaitsForTheServerAndForAChangeItMayStillHold) {
  using namespace std::chrono_literals;
  constexpr auto hold = 400ms;
  struct Case {
    const char* name;
    bool held, fixedSize, serverAnswers, forStill, upLongBefore;
    bool asksServer;
    // How long after the hiding the grab may run at the soonest.
    std::chrono::milliseconds notBefore;
  };
  const Case cases[] = {
      {"a card up for a while", true, true, true, true, true, true, 0ms},
      {"a card that just came, its coming may be held", true, true, true, true, false, true, hold - 30ms},
      {"a window that may be tiled: its going moves others", true, false, true, true, true, true, hold - 30ms},
      {"a desktop that holds nothing: the screen settles", false, true, true, true, true, false, 0ms},
      {"a server that can't be asked", true, true, false, true, true, false, 0ms},
      {"hidden for a recording, not a still", true, true, true, false, true, false, 0ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surfaces s;
    s.screen.onlyBackground = false;
    if (c.held) s.screen.hold = hold;
    s.windows.answers = c.serverAnswers;
    auto card = panel();
    if (c.fixedSize) card->setFixedSize(120, 80);
    card->show();
    if (c.upLongBefore) QTest::qWait(int((hold + 100ms).count()));
    bool ran = false;
    const auto hidden = std::chrono::steady_clock::now();
    if (c.forStill) s.surfaces.clearForGrab([&] { ran = true; });
    else s.surfaces.hideOwnWindows([&] { ran = true; });
    EXPECT_FALSE(onScreen(card.get()));
    ASSERT_EQ(s.windows.unanswered.size(), c.asksServer ? 1u : 0u);
    if (c.asksServer) {
      // Longer than the screen is given to settle: only the answer lets it on.
      QTest::qWait(3 * QtCaptureSurfaces::settleMilliseconds);
      EXPECT_FALSE(ran);
      EXPECT_EQ(s.screen.stillsTaken, 0);
      s.windows.answer();
      if (c.notBefore > 0ms) {
        while (std::chrono::steady_clock::now() < hidden + c.notBefore && !ran) QTest::qWait(10);
        EXPECT_FALSE(ran) << "ran before a change the desktop may hold was let go";
      } else {
        EXPECT_TRUE(ran) << "the server's answer is enough";
      }
    }
    for (int i = 0; i < 100 && !ran; ++i) QTest::qWait(20);
    EXPECT_TRUE(ran);
    EXPECT_EQ(s.screen.stillsTaken, c.forStill ? 1 : 0);
    EXPECT_FALSE(onScreen(card.get())) << "still hidden when the grab runs";
    s.surfaces.showOwnWindows();
    EXPECT_TRUE(onScreen(card.get()));
  }
}

// A window of ours the person closed just before (the window standing in for
// the tray, whose item starts the ruler) may still be on the screen the
// server paints: the still waits for it as for one hidden for it. A card that
// lost its slot, a window the window manager never saw, holds up the next
// capture only where the server can't paint back what it covered at once.
TEST(OwnWindows, AStillRightAfterAWindowOfOursClosedWaitsForItToGo) {
  enum class Closed { none, framed, card };
  struct Case {
    const char* name;
    Closed closed;
    bool serverPaintsItBack;
    bool waits;
  };
  const Case cases[] = {
      {"none closed", Closed::none, false, false},
      {"a framed window closed just now", Closed::framed, true, true},
      {"a card gone where the server paints the background back", Closed::card, true, false},
      {"a card gone over another program's window", Closed::card, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surfaces s;
    s.screen.onlyBackground = c.serverPaintsItBack;
    QWidget framed;
    QWidget card(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                              Qt::X11BypassWindowManagerHint);
    QWidget* closing = c.closed == Closed::framed ? &framed : c.closed == Closed::card ? &card : nullptr;
    if (closing != nullptr) {
      closing->show();
      QApplication::processEvents();
      closing->hide();
    }
    bool ran = false;
    s.surfaces.clearForGrab([&] { ran = true; });
    EXPECT_EQ(ran, !c.waits);
    for (int i = 0; i < 100 && !ran; ++i) QTest::qWait(20);
    EXPECT_TRUE(ran);
    EXPECT_EQ(s.screen.stillsTaken, 1);
  }
}

// Where the desktop waits for a window's next frame to take in the state it
// sent (a Wayland configure), an exposed window of ours draws anew even
// unchanged; elsewhere an expose only puts back what was drawn.
TEST(OwnWindows, AnExposedWindowDrawsAnewWhereTheDesktopWaitsForItsFrame) {
  struct Counting : QWidget {
    int paints = 0;
    void paintEvent(QPaintEvent*) override { ++paints; }
  };
  for (bool redraws : {true, false}) {
    SCOPED_TRACE(redraws ? "the desktop waits for a frame" : "it doesn't");
    Surfaces s;
    s.windows.redraws = redraws;
    Counting window;
    window.resize(120, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    window.paints = 0;
    QExposeEvent expose(QRegion(0, 0, 120, 80));
    QCoreApplication::sendEvent(window.windowHandle(), &expose);
    QTest::qWait(50);
    EXPECT_EQ(window.paints > 0, redraws);
  }
}

// The question about Accessibility is answered in a turn of its own: asking
// returns with the box up, and the button clicked comes back once.
TEST(OwnWindows, TheAccessibilityQuestionIsAnsweredAfterAskingReturns) {
  struct Case {
    bool canOpenSettings;
    const char* click;
    bool opensSettings;
  };
  for (const Case& c : {Case{true, "Open Accessibility Settings\u2026", true},
                        Case{true, "Pick a Window This Time", false},
                        Case{false, "Pick a Window This Time", false}}) {
    SCOPED_TRACE(c.click);
    Surfaces s;
    int answers = 0;
    bool opensSettings = !c.opensSettings;
    s.surfaces.askForElementAccessibility(c.canOpenSettings, [&](bool open) {
      ++answers;
      opensSettings = open;
    });
    EXPECT_EQ(answers, 0);
    QPointer<QMessageBox> box;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible()) box = found;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Capture Element works best with Accessibility"));
    QPushButton* chosen = nullptr;
    int buttons = 0;
    for (QAbstractButton* button : box->buttons()) {
      ++buttons;
      if (button->text() == QString::fromUtf8(c.click)) chosen = qobject_cast<QPushButton*>(button);
    }
    EXPECT_EQ(buttons, c.canOpenSettings ? 2 : 1);
    ASSERT_NE(chosen, nullptr);
    chosen->click();
    for (int i = 0; i < 50 && box; ++i) QTest::qWait(10);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(opensSettings, c.opensSettings);
    EXPECT_EQ(box, nullptr);
  }
}

}  // namespace
}  // namespace pictrove
