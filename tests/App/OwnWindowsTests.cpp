// Our windows while a capture or recording keeps them off the screen, with
// the real surfaces and the real toast over Qt's offscreen platform: a window
// on the screen is one whose platform window Qt made visible.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include "App/Capture/QtCaptureSurfaces.h"
#include "App/SendToAgent/AgentToast.h"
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
  QtCaptureSurfaces surfaces{screen};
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
  AgentToast::show("Copied", "doc.on.doc", 30);
  QWidget* toast = AgentToast::current();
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

  // The editor and the like the window manager sees: a capture waits for them.
  auto managed = panel();
  managed->show();
  EXPECT_FALSE(s.screen.keepsContents) << "a managed window";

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
}

}  // namespace
}  // namespace pictrove
