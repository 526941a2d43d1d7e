// The frames KWin gives the cards we keep on KDE Plasma: our Places() answer
// for a stack laid out by the Quick Access layout, run through KWin's script
// of ours under node against a stand-in of KWin's API whose panels take part
// of the screen. Every card stays in the stack's corner, 12 points from the
// next, and none overlaps another; a window of ours with another app id is
// left alone whatever its title says.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <memory>
#include <vector>

#include "Core/QuickAccess/QuickAccessLayout.h"
#include "Platform/Wayland/Plasma/KWinWindowPlaces.h"

namespace pictrove {
namespace {

QRect rectOf(const QJsonObject& frame) {
  return QRect(frame["x"].toInt(), frame["y"].toInt(), frame["width"].toInt(), frame["height"].toInt());
}

TEST(KWinWindowPlaces, AStackKeepsItsSpacingInTheCornerWhatPanelsTake) {
  if (QString(PICTROVE_NODE).isEmpty()) GTEST_SKIP() << "node is missing";
  int argc = 3;
  char name[] = "test", option[] = "-platform", offscreen[] = "offscreen";
  char* argv[] = {name, option, offscreen, nullptr};
  QGuiApplication app(argc, argv);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  ASSERT_GE(screen.height(), 480) << "three cards reach past the middle of a screen this high";
  struct Case {
    const char* name;
    ScreenCorner corner;
    QRect work;  // what KWin leaves to windows
  };
  const Case cases[] = {
      {"bottom right over a bottom panel", ScreenCorner::bottomRight, screen.adjusted(0, 0, 0, -44)},
      {"bottom left beside a left panel", ScreenCorner::bottomLeft, screen.adjusted(44, 0, 0, 0)},
      {"top right under a top panel", ScreenCorner::topRight, screen.adjusted(0, 44, 0, 0)},
      {"top left over a bottom panel", ScreenCorner::topLeft, screen.adjusted(0, 0, 0, -44)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KWinWindowPlaces places(QString{});
    // The layout's points grow upward from the screen's bottom; Qt's downward.
    const Rect area(screen.x(), 0, screen.width(), screen.height());
    std::vector<Rect> stack = QuickAccessLayout::frames(3, area, c.corner, {220, 148}, 16, 12);
    ASSERT_EQ(stack.size(), 3u);
    std::vector<std::unique_ptr<QWindow>> cards;
    for (const Rect& slot : stack) {
      cards.push_back(std::make_unique<QWindow>());
      cards.back()->setTitle("Pictrove Quick Access");
      places.keep(*cards.back(),
                  QRect(int(slot.minX()), screen.y() + screen.height() - int(slot.maxY()), 220, 148), c.corner);
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile answer(folder.filePath("answer.json"));
    ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
    answer.write(places.Places().toUtf8());
    answer.close();

    QProcess node;
    node.start(PICTROVE_NODE, {QStringLiteral(PICTROVE_TESTS_SOURCE "/Platform/KWin/run-place-windows.js"),
                               QStringLiteral(PICTROVE_ROOT "/Platform/Wayland/Plasma/place-windows.js"),
                               answer.fileName(),
                               QString("%1,%2,%3,%4").arg(c.work.x()).arg(c.work.y()).arg(c.work.width()).arg(
                                   c.work.height())});
    ASSERT_TRUE(node.waitForFinished(20000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const QJsonObject placed = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    ASSERT_EQ(placed.size(), 6);
    for (const char* ordinary : {"Fix crash #1.1", "Fix crash #2.1", "Fix crash #3.1"})
      EXPECT_TRUE(placed[ordinary].isNull()) << ordinary << " was moved";

    std::vector<QRect> frames;
    for (const auto& card : cards) {
      ASSERT_TRUE(placed[places.appIdOf(*card)].isObject()) << places.appIdOf(*card).toStdString();
      frames.push_back(rectOf(placed[places.appIdOf(*card)].toObject()));
    }
    const bool right = c.corner == ScreenCorner::bottomRight || c.corner == ScreenCorner::topRight;
    const bool bottom = c.corner == ScreenCorner::bottomRight || c.corner == ScreenCorner::bottomLeft;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE(i);
      const QRect& f = frames[i];
      EXPECT_EQ(f.size(), QSize(220, 148));
      EXPECT_TRUE(c.work.contains(f));
      EXPECT_EQ(right ? c.work.x() + c.work.width() - (f.x() + f.width()) : f.x() - c.work.x(), 16);
      const int fromEdge = bottom ? c.work.y() + c.work.height() - (f.y() + f.height()) : f.y() - c.work.y();
      EXPECT_EQ(fromEdge, 16 + 160 * int(i));
      for (std::size_t j = i + 1; j < frames.size(); ++j) EXPECT_FALSE(f.intersects(frames[j])) << j;
    }
  }
}

}  // namespace
}  // namespace pictrove
