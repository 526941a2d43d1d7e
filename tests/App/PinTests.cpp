/*
 * Exercises pinned images at two levels. Panels built straight from an image show how pixel size
 * and scale become a natural size and what limits it puts on the shown size. A collection of pins
 * then gets key presses sent to its panels. The collection owns them, so the test reads its list
 * again after each key.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "App/Pin/PinPanel.h"
#include "App/Pin/Pins.h"
#include "Platform/Linux/Windows/QtOwnWindows.h"
#include "Platform/OwnWindows.h"

namespace pictrove {
namespace {

TEST(PinPanel, TheMinimumKeepsTheShapeWithTheShorterSideAt60) {
  struct Case {
    QSize natural, minimum;
  } cases[] = {
      {{600, 300}, {120, 60}}, {{100, 50}, {100, 50}}, {{300, 10}, {300, 24}}, {{0, 40}, {60, 60}},
      {{1500, 1000}, {90, 60}},
  };
  // A 600 × 300 image shrinks by 60 / 300 to 120 × 60, while 100 × 50 is small already and stays
  // as it is.
  for (const Case& c : cases) EXPECT_EQ(PinPanel::minimum(c.natural), c.minimum) << c.natural.width();
}

TEST(PinPanel, ScaleGivesTheNaturalSizeAndAPinIsNeverShownLarger) {
  // 3000 × 2000 pixels at scale 2 make 1500 × 1000 points.
  PinPanel panel(QImage(3000, 2000, QImage::Format_RGB32), 2, QStringLiteral("Shot"));
  EXPECT_EQ(panel.naturalSize(), QSize(1500, 1000));
  EXPECT_EQ(panel.windowTitle(), "Shot");
  PinPanel small(QImage(100, 50, QImage::Format_RGB32), 1, QStringLiteral("Small"));
  small.zoomToFit(QPoint(10, 10));
  EXPECT_EQ(small.size(), QSize(100, 50));
}

TEST(Pins, EscapeAndCtrlWCloseAPinButCtrlShiftWDoesNot) {
  QtOwnWindows windows;
  Pins pins(windows);
  QImage image(80, 40, QImage::Format_RGB32);
  image.fill(Qt::red);
  pins.pin(image, 1, "One");
  pins.pin(image, 1, "Two");
  ASSERT_EQ(pins.panels().size(), 2u);
  PinPanel* second = pins.panels().back().get();
  QTest::keyClick(second, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(pins.panels().size(), 2u);
  QTest::keyClick(second, Qt::Key_W, Qt::ControlModifier);
  ASSERT_EQ(pins.panels().size(), 1u);
  EXPECT_EQ(pins.panels().front()->windowTitle(), "One");
  QTest::keyClick(pins.panels().front().get(), Qt::Key_Escape);
  EXPECT_TRUE(pins.panels().empty());
}

}  // namespace
}  // namespace pictrove
