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

}  // namespace
}  // namespace pictrove
