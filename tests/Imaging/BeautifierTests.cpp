#include <gtest/gtest.h>

#include "Imaging/Beautifier.h"
#include "tests/Imaging/ImagingTestSupport.h"

namespace pictrove {
namespace {

QImage grey(int width = 100, int height = 60) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(QColor(128, 128, 128));
  return image;
}

QImage beautified(const QImage& capture, const BeautifyStyle& style, bool opaqueFill,
                  const std::optional<QImage>& wallpaper = std::nullopt) {
  auto out = Beautifier::render(capture, 1, style, wallpaper, opaqueFill);
  EXPECT_TRUE(out);
  return out ? out->image.convertToFormat(QImage::Format_ARGB32) : QImage();
}

// Canvas 180 × 140 with the capture at (40, 40, 100, 60).
BeautifyStyle style(BeautifyBackground background, int shadow = 0) {
  return BeautifyStyle(40, background, 12, shadow, BeautifySize::original());
}

TEST(Beautifier, TransparentAreasAreClearOrWhiteNeverTheShadowFill) {
  QImage clear(100, 60, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  for (bool opaqueFill : {false, true}) {
    auto out = beautified(grey(), style(BeautifyBackground::transparent()), opaqueFill);
    ASSERT_EQ(out.size(), QSize(180, 140));
    QRgb outside = opaqueFill ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 0);
    EXPECT_EQ(out.pixel(5, 5), outside);
    EXPECT_EQ(out.pixel(40, 40), outside);  // cut off by the rounded corner
    EXPECT_EQ(out.pixel(90, 70), qRgb(128, 128, 128));

    auto hollow = beautified(clear, style(BeautifyBackground::solid(BeautifyColor::rgb(0x336699)), 30), opaqueFill);
    EXPECT_EQ(hollow.pixel(90, 70), opaqueFill ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 0));
  }
}

TEST(Beautifier, ShadowFallsDownwardAndIsSoft) {
  auto flat = beautified(grey(), style(BeautifyBackground::transparent(), 0), false);
  EXPECT_EQ(qAlpha(flat.pixel(90, 108)), 0);
  auto shadowed = beautified(grey(), style(BeautifyBackground::transparent(), 30), false);
  int below = qAlpha(shadowed.pixel(90, 108)), above = qAlpha(shadowed.pixel(90, 32));
  EXPECT_GT(below, above);
  EXPECT_GT(below, 20);
  EXPECT_LE(below, 90);  // at most 35 % black
  EXPECT_EQ(qRed(shadowed.pixel(90, 108)), 0);
}

TEST(Beautifier, PaintsEachBackground) {
  auto gradient = beautified(grey(), style(BeautifyBackground::gradient(BeautifyColor::rgb(0xFF0000),
                                                                       BeautifyColor::rgb(0x0000FF))),
                             false);
  QColor first = gradient.pixelColor(0, 0), last = gradient.pixelColor(179, 139);
  EXPECT_TRUE(near(first.red(), 255, 2) && near(first.blue(), 0, 2)) << first.name().toStdString();
  EXPECT_TRUE(near(last.red(), 0, 2) && near(last.blue(), 255, 2)) << last.name().toStdString();

  auto meadow = beautified(grey(), style(BeautifyBackground::wallpaper()), false);
  QColor corner = meadow.pixelColor(0, 0);
  EXPECT_TRUE(near(corner.red(), 0xED, 2) && near(corner.green(), 0xF2, 2) && near(corner.blue(), 0xE5, 2));

  // Wider than the canvas: scaled to its height and cut equally at both sides,
  // so the wallpaper's middle lies at the canvas's middle.
  QImage wallpaper(400, 100, QImage::Format_RGB32);
  wallpaper.fill(Qt::red);
  QPainter(&wallpaper).fillRect(200, 0, 200, 100, Qt::blue);
  auto covered = beautified(grey(), style(BeautifyBackground::wallpaper()), false, wallpaper);
  EXPECT_EQ(covered.pixel(0, 10), qRgb(255, 0, 0));
  EXPECT_EQ(covered.pixel(88, 10), qRgb(255, 0, 0));
  EXPECT_EQ(covered.pixel(91, 10), qRgb(0, 0, 255));
  EXPECT_EQ(covered.pixel(179, 139), qRgb(0, 0, 255));

  EXPECT_FALSE(Beautifier::render(grey(), 1,
                                  BeautifyStyle(0, BeautifyBackground::transparent(), 0, 0, BeautifySize::canvas(0, 0)),
                                  std::nullopt, false));
}

}  // namespace
}  // namespace pictrove
