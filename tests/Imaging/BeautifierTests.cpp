/*
 * Checks how a capture is set on a padded background with rounded corners and a shadow. The first
 * tests sample single pixels whose positions follow from a canvas of known size. The last one
 * builds the same picture in a second, plain way and compares the two pixel by pixel. That plain
 * version takes its geometry from the same layout class, so it tests the composition and not the
 * measurements.
 */
#include <gtest/gtest.h>

#include <QPainterPath>

#include "Core/Beautify/BeautifyLayout.h"
#include "Imaging/Beautifier.h"
#include "tests/Imaging/ImagingTestSupport.h"

namespace pictrove {
namespace {

QImage grey(int width = 100, int height = 60) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(QColor(128, 128, 128));
  return image;
}

// Renders at scale 1 and converts to straight ARGB, so that pixels can be compared with plain
// colour values. A null image comes back on failure, after the expectation has been recorded.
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
  // A capture without any opaque pixel, to see what shows through it.
  QImage clear(100, 60, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  for (bool opaqueFill : {false, true}) {
    auto out = beautified(grey(), style(BeautifyBackground::transparent()), opaqueFill);
    ASSERT_EQ(out.size(), QSize(180, 140));
    QRgb outside = opaqueFill ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 0);
    EXPECT_EQ(out.pixel(5, 5), outside);
    EXPECT_EQ(out.pixel(40, 40), outside);  // cut off by the rounded corner
    // The centre of the capture: 40 + 50 across and 40 + 30 down.
    EXPECT_EQ(out.pixel(90, 70), qRgb(128, 128, 128));

    // With a solid background and a shadow behind it, a clear capture must still show neither: its
    // middle stays clear, or white when an opaque fill is asked for.
    auto hollow = beautified(clear, style(BeautifyBackground::solid(BeautifyColor::rgb(0x336699)), 30), opaqueFill);
    EXPECT_EQ(hollow.pixel(90, 70), opaqueFill ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 0));
  }
}

TEST(Beautifier, ShadowFallsDownwardAndIsSoft) {
  auto flat = beautified(grey(), style(BeautifyBackground::transparent(), 0), false);
  // The capture ends at y = 100, so this lies 8 pixels below it. Without a shadow nothing is
  // painted there.
  EXPECT_EQ(qAlpha(flat.pixel(90, 108)), 0);
  auto shadowed = beautified(grey(), style(BeautifyBackground::transparent(), 30), false);
  // The two samples lie about equally far from the capture, 8 below its bottom at 100 and 8 above
  // its top at 40, so a difference can only come from the shadow's downward shift.
  int below = qAlpha(shadowed.pixel(90, 108)), above = qAlpha(shadowed.pixel(90, 32));
  EXPECT_GT(below, above);
  EXPECT_GT(below, 20);
  // 35 % of 255 is 89.25, so 90 leaves room for rounding.
  EXPECT_LE(below, 90);  // at most 35 % black
  EXPECT_EQ(qRed(shadowed.pixel(90, 108)), 0);
}

TEST(Beautifier, PaintsEachBackground) {
  auto gradient = beautified(grey(), style(BeautifyBackground::gradient(BeautifyColor::rgb(0xFF0000),
                                                                       BeautifyColor::rgb(0x0000FF))),
                             false);
  // Opposite corners, since the gradient runs from the top left to the bottom right. The tolerance
  // allows for pixels being sampled slightly inside the ends.
  QColor first = gradient.pixelColor(0, 0), last = gradient.pixelColor(179, 139);
  EXPECT_TRUE(near(first.red(), 255, 2) && near(first.blue(), 0, 2)) << first.name().toStdString();
  EXPECT_TRUE(near(last.red(), 0, 2) && near(last.blue(), 255, 2)) << last.name().toStdString();

  // No wallpaper image is passed here, so the built-in background is painted and its corner colour
  // is checked.
  auto meadow = beautified(grey(), style(BeautifyBackground::wallpaper()), false);
  QColor corner = meadow.pixelColor(0, 0);
  EXPECT_TRUE(near(corner.red(), 0xED, 2) && near(corner.green(), 0xF2, 2) && near(corner.blue(), 0xE5, 2));

  // Wider than the canvas: scaled to its height and cut equally at both sides,
  // so the wallpaper's middle lies at the canvas's middle.
  QImage wallpaper(400, 100, QImage::Format_RGB32);
  wallpaper.fill(Qt::red);
  // The painter is a temporary that ends with this statement, so it has let go of the image before
  // the image is used.
  QPainter(&wallpaper).fillRect(200, 0, 200, 100, Qt::blue);
  auto covered = beautified(grey(), style(BeautifyBackground::wallpaper()), false, wallpaper);
  EXPECT_EQ(covered.pixel(0, 10), qRgb(255, 0, 0));
  // Scaled to a height of 140 the wallpaper is 560 wide, and (560 - 180) / 2 = 190 is cut from
  // each side. The change of colour at 280 then falls on 90. 88 and 91 stand just clear of the
  // pixels that smoothing may mix there.
  EXPECT_EQ(covered.pixel(88, 10), qRgb(255, 0, 0));
  EXPECT_EQ(covered.pixel(91, 10), qRgb(0, 0, 255));
  EXPECT_EQ(covered.pixel(179, 139), qRgb(0, 0, 255));

  // A canvas of zero by zero gives no result rather than an empty image.
  EXPECT_FALSE(Beautifier::render(grey(), 1,
                                  BeautifyStyle(0, BeautifyBackground::transparent(), 0, 0, BeautifySize::canvas(0, 0)),
                                  std::nullopt, false));
}

// The whole composition drawn plainly: background over the canvas, then the
// capture cut along its rounded rectangle in place of what lay there.
QImage composedPlainly(const QImage& capture, const BeautifyStyle& style, bool opaqueFill) {
  // The scale of 1 must match the one used by the helper that renders the tested picture, or the
  // two canvases would differ in size.
  BeautifyLayout layout({double(capture.width()), double(capture.height())}, 1, style);
  QImage canvas(int(layout.canvas.width), int(layout.canvas.height), QImage::Format_RGBA8888_Premultiplied);
  canvas.fill(opaqueFill ? Qt::white : Qt::transparent);
  QRectF rect(layout.imageRect.minX(), layout.imageRect.minY(), layout.imageRect.width(), layout.imageRect.height());
  QPainterPath path;
  path.addRoundedRect(rect, layout.cornerRadius, layout.cornerRadius);
  QImage cut(rect.size().toSize(), QImage::Format_RGBA8888_Premultiplied);
  // Filled before the capture is drawn, so clear pixels of the capture turn white with an opaque
  // fill and stay clear without one.
  cut.fill(opaqueFill ? Qt::white : Qt::transparent);
  {
    // The enclosing block ends this painter before the cut image is drawn onto the canvas below.
    QPainter painter(&cut);
    painter.drawImage(0, 0, capture);
    QImage mask(cut.size(), QImage::Format_RGBA8888_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter maskPainter(&mask);
    maskPainter.setRenderHint(QPainter::Antialiasing);
    QPainterPath local;
    local.addRoundedRect(QRectF(QPointF(0, 0), rect.size()), layout.cornerRadius, layout.cornerRadius);
    maskPainter.fillPath(local, Qt::black);
    // Ended by hand because the mask is read two lines further on, while this painter would
    // otherwise still be active on it.
    maskPainter.end();
    // Keeps what is already painted only as far as the mask is opaque, which trims the corners
    // with smooth edges.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
  }
  QPainter painter(&canvas);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  Beautifier::drawBackground(style.background, std::nullopt, QRectF(0, 0, canvas.width(), canvas.height()), painter);
  // Takes the background out from under the capture first. Otherwise it would show through the
  // capture's clear pixels, where the picture must be clear or white.
  painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  painter.fillPath(path, Qt::black);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(rect.topLeft(), cut);
  painter.end();
  return canvas.convertToFormat(QImage::Format_ARGB32);
}

// In premultiplied values, as the canvas holds them: a unit there may show
// as two in a nearly clear pixel once divided by its alpha.
int largestDifference(const QImage& straight, const QImage& other) {
  const QImage a = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage b = other.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int most = 0;
  // Loops over the first image's size only, so callers must make sure beforehand that both sizes
  // agree.
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // The largest gap among the four channels, alpha included, so that a fault in one channel is
      // not averaged away.
      int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      most = std::max(most, d);
    }
  return most;
}

// Large captures are composed in parts (the background around the capture,
// its pixels copied, only the corners blended): the result must be the
// plain composition's, to a unit at most.
TEST(Beautifier, ComposedInPartsAsWhenDrawnPlainly) {
  QImage screen(300, 200, QImage::Format_RGB32);  // as a grab: unused byte 0
  for (int y = 0; y < screen.height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(screen.scanLine(y));
    // Each colour channel follows the position, so a part copied to the wrong place would differ
    // by more than the one unit allowed. The top byte stays 0.
    for (int x = 0; x < screen.width(); ++x) row[x] = quint32((x * 5) % 256 << 16 | (y * 3) % 256 << 8 | (x + y) % 256);
  }
  // The conversion makes the pixels opaque, so only the rectangle cleared below is a hole.
  QImage holed = screen.convertToFormat(QImage::Format_ARGB32);
  for (int y = 60; y < 140; ++y)
    for (int x = 100; x < 200; ++x) holed.setPixel(x, y, qRgba(0, 0, 0, 0));
  QImage opaqueScreen = screen.copy();
  for (int y = 0; y < opaqueScreen.height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(opaqueScreen.scanLine(y));
    // Sets the unused byte to full alpha and leaves the colours alone.
    for (int x = 0; x < opaqueScreen.width(); ++x) row[x] |= 0xFF000000u;
  }
  struct Case {
    const char* name;
    QImage capture;
    int corner;
    BeautifyBackground background;
    bool opaqueFill;
  };
  const BeautifyBackground gradient = BeautifyBackground::gradient(BeautifyColor::rgb(0xEDF2E5), BeautifyColor::rgb(0x1B5E20));
  // Square and rounded corners, captures with and without a hole, and clear, solid and gradient
  // backgrounds, so that both the copied and the blended parts are exercised.
  const Case cases[] = {
      {"square corners on a gradient", screen, 0, gradient, false},
      {"rounded corners on a gradient", screen, 16, gradient, false},
      {"rounded corners, clear", screen, 9, BeautifyBackground::transparent(), false},
      {"a hole, square corners", holed, 0, BeautifyBackground::solid(BeautifyColor::rgb(0x336699)), false},
      {"a hole over white", holed, 12, gradient, true},
  };
  for (const Case& c : cases) {
    // Names the case in failures reported from inside the helpers too.
    SCOPED_TRACE(c.name);
    // No shadow, because the plain composition does not draw one.
    BeautifyStyle style(40, c.background, c.corner, 0, BeautifySize::original());
    QImage parts = beautified(c.capture, style, c.opaqueFill);
    // Drawn plainly, a grab needs its unused byte set to show.
    QImage plain = composedPlainly(c.capture.hasAlphaChannel() ? c.capture : opaqueScreen, style, c.opaqueFill);
    // Must stop the test on a mismatch, since the pixel comparison relies on equal sizes.
    ASSERT_EQ(parts.size(), plain.size());
    EXPECT_LE(largestDifference(parts, plain), 1);
  }
}

}  // namespace
}  // namespace pictrove
