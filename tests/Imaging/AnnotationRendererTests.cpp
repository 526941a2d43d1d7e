/*
 * Draws annotation documents onto small test images and checks single pixels of the result. The
 * helpers build an item, wrap items in a document sized to the image, and render it to one common
 * pixel format, so that colours can be compared directly. The tests cover cropping, redactions,
 * the stacking order, highlights, text metrics and the colour space. Positions and sizes are
 * chosen so that the sampled pixels lie clear of antialiased edges, or a tolerance is allowed.
 */
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QFontInfo>

#include "Core/Annotation/AnnotationTextLayout.h"
#include "Imaging/AnnotationFont.h"
#include "Imaging/AnnotationRenderer.h"
#include "tests/Imaging/ImagingTestSupport.h"

namespace pictrove {
namespace {

// The identifier is random, so two items made alike are still distinct. Tests that care about
// colour or line width pass their own.
AnnotationItem item(AnnotationShape shape, AnnotationColor color = AnnotationColor::red, double lineWidth = 4) {
  return {Uuid::random(), std::move(shape), {color, lineWidth}};
}

AnnotationDocument document(const QImage& base, std::vector<AnnotationItem> items, double scale = 1,
                            std::optional<Rect> crop = std::nullopt) {
  return AnnotationDocument({static_cast<double>(base.width()), static_cast<double>(base.height())}, scale,
                            std::move(items), crop);
}

QImage rendered(const AnnotationDocument& doc, const QImage& base, bool cropped = false) {
  auto out = AnnotationRenderer::render(doc, base, cropped);
  // Not an ASSERT, because those return without a value and cannot be used in a function that
  // returns an image. On failure the caller gets a null image.
  EXPECT_TRUE(out);
  return out ? out->convertToFormat(QImage::Format_ARGB32) : QImage();
}

// Rows and columns outside `region` are those of `base`.
bool unchangedOutside(const QImage& out, const QImage& base, QRect region) {
  QImage b = base.convertToFormat(QImage::Format_ARGB32);
  // Walks the size of the base, so the output must be at least that large; an uncropped rendering
  // is.
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (!region.contains(x, y) && out.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

TEST(AnnotationRenderer, WithoutItemsIsACopyCutToTheCrop) {
  QImage base = coordinateImage(100, 80);
  EXPECT_EQ(differingRows(rendered(document(base, {}), base), base), 0);
  auto cut = rendered(document(base, {}, 1, Rect(10, 10, 30, 20)), base, true);
  EXPECT_EQ(differingRows(cut, base.copy(10, 10, 30, 20)), 0);
  auto outside = document(base, {}, 1, Rect(200, 10, 30, 20));
  // A crop wholly outside the image yields no image at all. The same document still renders at
  // full size when the crop is not applied.
  EXPECT_FALSE(AnnotationRenderer::render(outside, base, true));
  EXPECT_EQ(rendered(outside, base, false).size(), base.size());
}

TEST(AnnotationRenderer, RedactionsHideOnlyTheirRegion) {
  QImage base = noise(200, 120);
  struct Case {
    const char* name;
    Rect rect;
    RedactionStyle style;
    QRect region;
  };
  // Fractional edges grow outward so that nothing under them shows: 20.5 to 80.5 becomes 20 to 81,
  // which is 61 wide. The negative size describes the same area. The one sticking out ends at the
  // image's border, 200 - 170 = 30 by 120 - 100 = 20.
  const Case cases[] = {
      {"pixelate, fractional edges", Rect(20.5, 10.2, 60, 40), RedactionStyle::pixelate, QRect(20, 10, 61, 41)},
      {"pixelate, negative size", Rect(80.5, 50.2, -60, -40), RedactionStyle::pixelate, QRect(20, 10, 61, 41)},
      {"blur", Rect(100, 60, 70, 40), RedactionStyle::blur, QRect(100, 60, 70, 40)},
      {"sticking out", Rect(170, 100, 60, 60), RedactionStyle::blur, QRect(170, 100, 30, 20)},
  };
  for (const auto& c : cases) {
    auto out = rendered(document(base, {item(RedactionShape{c.rect, c.style})}, 2), base);
    EXPECT_TRUE(unchangedOutside(out, base, c.region)) << c.name;
    // Noise of pure black and white is gone: blocks and blurs are grey.
    int pure = 0;
    // The bottom and right of a QRect are its last row and column, not one past them, hence the
    // inclusive comparisons.
    for (int y = c.region.top(); y <= c.region.bottom(); ++y)
      for (int x = c.region.left(); x <= c.region.right(); ++x) pure += qGray(out.pixel(x, y)) % 255 == 0 ? 1 : 0;
    // The remainder is zero only for grey values 0 and 255. Fewer than one pixel in twenty may
    // keep such a value, since some can survive by chance.
    EXPECT_LT(pure, c.region.width() * c.region.height() / 20) << c.name;
    if (c.style == RedactionStyle::pixelate) {
      // Blocks of 24 pixels at scale 2, from the region's corner.
      EXPECT_EQ(out.pixel(20, 10), out.pixel(43, 33)) << c.name;
      // The second block starts at 20 + 24 = 44 and ends at 67; the row 33 is the last of the
      // first 24.
      EXPECT_EQ(out.pixel(44, 10), out.pixel(67, 33)) << c.name;
    }
  }
}

TEST(AnnotationRenderer, LaterItemsCoverEarlierOnes) {
  QImage base(200, 100, QImage::Format_RGB32);
  base.fill(Qt::white);
  // Runs along y = 50 straight through the redaction, which spans x from 80 to 120. So x = 100 is
  // contested, while x = 40 shows only the arrow.
  auto arrow = item(ArrowShape{{10, 50}, {190, 50}}, AnnotationColor::blue);
  auto redaction = item(RedactionShape{Rect(80, 30, 40, 40), RedactionStyle::blur});
  const QRgb blue = qRgb(0, 122, 255);
  auto hidden = rendered(document(base, {arrow, redaction}), base);
  EXPECT_NE(hidden.pixel(100, 50), blue);
  EXPECT_EQ(hidden.pixel(40, 50), blue);
  auto shown = rendered(document(base, {redaction, arrow}), base);
  EXPECT_EQ(shown.pixel(100, 50), blue);
}

TEST(AnnotationRenderer, HighlightMultiplies) {
  QImage base(40, 20, QImage::Format_RGB32);
  base.fill(Qt::white);
  // The left half is black and the right half stays white, to see the highlight on both.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) base.setPixel(x, y, qRgb(0, 0, 0));
  auto out = rendered(document(base, {item(HighlightShape{Rect(0, 0, 40, 20)}, AnnotationColor::yellow)}), base);
  // Multiplying leaves black as it is, whereas a translucent layer laid over it would have
  // lightened it.
  EXPECT_EQ(out.pixel(5, 5), qRgb(0, 0, 0));
  QColor half = out.pixelColor(30, 5);
  EXPECT_TRUE(near(half.red(), 255, 1) && near(half.green(), 230, 1) && near(half.blue(), 128, 1))
      << half.name().toStdString();
}

TEST(AnnotationRenderer, CountersAndTextFollowTheFontMetrics) {
  // Asks for the family really in use, not the one requested. A substitute font would shift the
  // measurements below, and this line would name the cause.
  EXPECT_EQ(QFontInfo(AnnotationFont::font(20)).family(), "DejaVu Sans");
  QImage base(200, 200, QImage::Format_RGB32);
  base.fill(Qt::white);
  // Line width 4 at scale 1: radius 18, digits in a 19.8-pixel font.
  for (auto [colour, dark] : {std::pair{AnnotationColor::red, false}, std::pair{AnnotationColor::yellow, true}}) {
    auto out = rendered(document(base, {item(CounterShape{{100, 100}, 0}, colour)}), base);
    auto [r, g, b] = components(colour);
    QColor fill = QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    // 16 pixels from the centre is inside the radius of 18 and 20 is outside it, so both samples
    // keep away from the soft rim.
    EXPECT_EQ(out.pixel(100 + 16, 100), fill.rgb());
    EXPECT_EQ(out.pixel(100 + 20, 100), qRgb(255, 255, 255));
    int digit = 0;
    // Counts digit pixels in the 24 by 24 square around the centre. Yellow carries dark digits and
    // red carries white ones, so each needs its own test of what is ink.
    for (int y = 88; y < 112; ++y)
      for (int x = 88; x < 112; ++x) digit += (dark ? qGray(out.pixel(x, y)) < 40 : out.pixel(x, y) == qRgb(255, 255, 255));
    EXPECT_GT(digit, 20) << toString(colour);
  }

  // The second line's ink lies exactly one line height below the first's.
  auto out = rendered(document(base, {item(TextShape{{20, 20}, "H\nH", 20}, AnnotationColor::black)}), base);
  std::vector<int> inkBottoms;
  // Follows one column, 5 pixels right of the text's origin, and notes each step from dark to
  // light. A column through an H meets a single run of ink, so each line of text adds one entry.
  for (int y = 1; y < 200; ++y)
    if (qGray(out.pixel(25, y - 1)) < 128 && qGray(out.pixel(25, y)) >= 128) inkBottoms.push_back(y);
  ASSERT_EQ(inkBottoms.size(), 2u);
  AnnotationTextLayout layout("H", 20, AnnotationFont());
  EXPECT_EQ(inkBottoms[1] - inkBottoms[0], static_cast<int>(layout.lineHeight));
  // An H has nothing below the baseline, so its ink ends at the top of the text plus the ascent,
  // give or take a pixel for smoothing.
  EXPECT_NEAR(inkBottoms[0], 20 + layout.ascent, 1.0);
}

TEST(AnnotationRenderer, KeepsAnRgbColourSpace) {
  QImage p3 = coordinateImage(30, 30);
  p3.setColorSpace(QColorSpace::DisplayP3);
  EXPECT_EQ(AnnotationRenderer::render(document(p3, {}), p3, false)->colorSpace(), QColorSpace(QColorSpace::DisplayP3));
  // A grey image has no RGB colour space to keep, so its rendering is expected in sRGB.
  QImage grey = coordinateImage(30, 30).convertToFormat(QImage::Format_Grayscale8);
  EXPECT_EQ(AnnotationRenderer::render(document(grey, {}), grey, false)->colorSpace(), QColorSpace(QColorSpace::SRgb));
}

}  // namespace
}  // namespace pictrove
