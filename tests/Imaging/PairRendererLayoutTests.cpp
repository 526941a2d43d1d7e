#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "Imaging/AnnotationFont.h"
#include "Imaging/PairRenderer.h"
#include "tests/Imaging/ImagingTestSupport.h"

namespace pictrove {
namespace {

// Panels on half pixels, so that a 1-pixel outline fills exactly one column.
PairLayout layout(double fontSize, double cornerRadius = 12) {
  PairLayout l;
  l.canvas = {400, 200};
  l.before = Rect(20.5, 60.5, 160, 120);
  l.after = Rect(220.5, 60.5, 160, 120);
  l.labelHeight = 28;
  l.fontSize = fontSize;
  l.cornerRadius = cornerRadius;
  l.labelGap = 8;
  return l;
}

QImage filled(QColor colour) {
  QImage image(160, 120, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

int count(const QImage& image, QRect area, const std::function<bool(QColor)>& test) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += test(image.pixelColor(x, y)) ? 1 : 0;
  return n;
}

TEST(PairRenderer, LabelsPanelsAndOutlines) {
  auto still = PairRenderer::render(filled(Qt::white), filled(Qt::transparent), layout(20));
  ASSERT_TRUE(still);
  QImage out = still->convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(out.pixel(2, 2), qRgb(237, 242, 229));
  // Through transparent capture pixels shows the backing, not the canvas.
  EXPECT_EQ(out.pixel(300, 120), qRgb(247, 246, 240));

  // Labels sit 8 above their panels: a light pill with dark text, and a dark
  // green pill with light text and no outline.
  QRect beforeLabel(20, 24, 100, 28), afterLabel(220, 24, 100, 28);
  EXPECT_EQ(out.pixel(25, 38), qRgb(247, 246, 240));
  EXPECT_EQ(out.pixel(225, 38), qRgb(56, 101, 69));
  EXPECT_GT(count(out, beforeLabel, [](QColor c) { return near(c.red(), 33, 3) && near(c.green(), 58, 3); }), 10);
  EXPECT_GT(count(out, afterLabel, [](QColor c) { return near(c.red(), 247, 3) && near(c.green(), 248, 3); }), 10);
  // The pills' top edges lie at y = 24.5: the Before outline covers row 24,
  // the After pill only half covers it.
  QColor outline = out.pixelColor(70, 24), edge = out.pixelColor(270, 24);
  EXPECT_TRUE(near(outline.red(), 209, 3) && near(outline.green(), 214, 3)) << outline.name().toStdString();
  EXPECT_TRUE(near(edge.red(), 147, 4) && near(edge.green(), 172, 4)) << edge.name().toStdString();

  // At 20 pixels the pill is 1.4 × 20 wider than the text; the After pill,
  // without an outline, from x = 220.5 touches one column more.
  QImage device(1, 1, QImage::Format_ARGB32);
  AnnotationFont::useAsDevice(device);
  double textWidth = QFontMetricsF(AnnotationFont::font(20), &device).horizontalAdvance("After");
  int right = 220;
  while (right < 400 && out.pixel(right + 1, 38) != qRgb(237, 242, 229)) ++right;
  EXPECT_EQ(right + 1 - 220, std::lround(textWidth + 28) + 1);
}

TEST(PairRenderer, OutlineWidthFollowsTheFontSize) {
  for (auto [fontSize, wide] : {std::pair{17.0, false}, std::pair{34.0, true}}) {
    QImage out = PairRenderer::render(filled(Qt::white), filled(Qt::white), layout(fontSize))
                     ->convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(out.pixel(20, 120), qRgb(209, 214, 202)) << fontSize;
    EXPECT_EQ(out.pixel(19, 120) != qRgb(237, 242, 229), wide) << fontSize;
  }
}

TEST(PairRenderer, StadiumPanelsFramesAndEmptyCanvases) {
  QImage out = PairRenderer::render(filled(Qt::white), filled(Qt::white), layout(20, 1000))
                   ->convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(out.pixel(23, 63), qRgb(237, 242, 229));  // well outside a 60-pixel corner
  EXPECT_EQ(out.pixel(100, 63), qRgb(255, 255, 255));

  auto frames = PairRenderer::frames(filled(Qt::white), filled(Qt::white), layout(20));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].pixel(300, 120), qRgba(237, 242, 229, 255));  // only the before panel
  EXPECT_EQ(frames[1].pixel(100, 120), qRgba(237, 242, 229, 255));  // only the after panel

  PairLayout flat = layout(20);
  flat.canvas = {400, 0.4};
  EXPECT_TRUE(PairRenderer::frames(filled(Qt::white), filled(Qt::white), flat).empty());
  EXPECT_FALSE(PairRenderer::render(filled(Qt::white), filled(Qt::white), flat));
}

}  // namespace
}  // namespace pictrove
