/*
 * Checks the colour picker from the sampled pixel to the copied text. PickedColor::from turns a
 * pixel and its colour space into sRGB components, using the ColorMath curve for Display P3, and
 * clamps what does not fit while recording that in outOfGamut. ColorText then writes the result in
 * one of four formats. ColorPickerSession is tested apart from this: it holds the pointer
 * position, the keyboard offset and the current format.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Core/Measure/ColorMath.h"
#include "Core/Measure/ColorPickerSession.h"
#include "Core/Measure/ColorText.h"
#include "Core/Measure/PickedColor.h"

namespace pictrove {
namespace {

TEST(ColorMath, SRGBCurveMatchesPublishedValues) {
  struct Case { double encoded; double linear; };
  const Case cases[] = {
      {0, 0},
      {0.04045, 0.04045 / 12.92},   // the end of the straight segment
      {0.5, 0.21404114048223255},
      {128 / 255.0, 0.21586050011389926},
      {1, 1},
  };
  // Each pair is checked in both directions. 0.04045 / 12.92 is about 0.003130805, just above the
  // 0.0031308 threshold, so encoding it takes the power branch and misses 0.04045 slightly; the
  // way back therefore needs the looser tolerance.
  for (const auto& c : cases) {
    EXPECT_NEAR(ColorMath::linear(c.encoded), c.linear, 1e-12) << c.encoded;
    // The two published thresholds leave a seam of about 3e-8 at the joint.
    EXPECT_NEAR(ColorMath::encoded(c.linear), c.encoded, 1e-7) << c.encoded;
  }
  // The threshold itself still belongs to the straight segment; the power branch would differ by
  // about 3e-8 and fail this check.
  EXPECT_DOUBLE_EQ(ColorMath::encoded(0.0031308), 0.0031308 * 12.92);
}

TEST(PickedColor, DisplayP3ConvertsThroughThePublishedMatrix) {
  // Each row of the matrix sums to 1, so neutral greys stay grey.
  for (int v : {0, 17, 128, 200, 255}) {
    // At 255 the channels sit right at the upper limit, and the gamut flag still has to stay
    // clear.
    auto grey = PickedColor::from({std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 255}, PickedColorSpace::displayP3);
    EXPECT_FALSE(grey.outOfGamut) << v;
    auto b = grey.bytes();
    EXPECT_EQ(b[0], v);
    EXPECT_EQ(b[1], v);
    EXPECT_EQ(b[2], v);
  }

  auto green = PickedColor::from({0, 255, 0, 255}, PickedColorSpace::displayP3);
  EXPECT_TRUE(green.outOfGamut);
  EXPECT_EQ(green.red, 0);
  EXPECT_EQ(green.blue, 0);
  EXPECT_NEAR(green.green, 1, 1e-6);

  // P3 red (1, 0, 0) is sRGB (1.2249, -0.0421, -0.0196) in linear light.
  auto red = PickedColor::from({255, 0, 0, 255}, PickedColorSpace::displayP3);
  EXPECT_TRUE(red.outOfGamut);
  EXPECT_EQ(red.bytes(), (std::array<int, 4>{255, 0, 0, 255}));

  // A mid P3 colour inside sRGB: linear 0.2140 → red 0.2622, green 0.2140, blue 0.2212.
  auto mid = PickedColor::from({128, 128, 0, 255}, PickedColorSpace::displayP3);
  // Red and green are equal and blue is 0, so one linear value serves for both inputs and the
  // matrix's third column drops out.
  double R = ColorMath::linear(128 / 255.0);
  EXPECT_NEAR(mid.red, ColorMath::encoded(1.2249401 * R - 0.2249404 * R), 1e-12);
  // The sum is about -0.0983 * 0.2159 = -0.0212, so it is clamped to 0 before encoding.
  EXPECT_NEAR(mid.blue, ColorMath::encoded(std::max(0.0, -0.0196376 * R - 0.0786361 * R)), 1e-12);
  EXPECT_TRUE(mid.outOfGamut);  // its blue is negative

  auto srgb = PickedColor::from({255, 0, 0, 255}, PickedColorSpace::sRGB);
  EXPECT_EQ(srgb, (PickedColor{1, 0, 0, 1, false}));
}

TEST(ColorText, EveryFormat) {
  struct Case { PixelColor pixel; ColorFormat format; const char* text; };
  // Components are divided by 255 and written with up to three decimals, without trailing zeros:
  // 26 / 255 = 0.10196 gives 0.102, and 51 / 255 gives 0.2. The rgba form keeps two decimals for
  // alpha, so 128 reads 0.5 there but 0.502 elsewhere. Full alpha is left out except by nsColor.
  const Case cases[] = {
      {{255, 0, 0, 255}, ColorFormat::hex, "#FF0000"},
      {{255, 0, 0, 255}, ColorFormat::rgb, "rgb(255, 0, 0)"},
      {{255, 0, 0, 255}, ColorFormat::swiftUI, "Color(red: 1, green: 0, blue: 0)"},
      {{255, 0, 0, 255}, ColorFormat::nsColor, "NSColor(srgbRed: 1, green: 0, blue: 0, alpha: 1)"},
      {{26, 43, 60, 128}, ColorFormat::hex, "#1A2B3C80"},
      {{26, 43, 60, 128}, ColorFormat::rgb, "rgba(26, 43, 60, 0.5)"},
      {{26, 43, 60, 128}, ColorFormat::swiftUI, "Color(red: 0.102, green: 0.169, blue: 0.235, opacity: 0.502)"},
      {{26, 43, 60, 128}, ColorFormat::nsColor, "NSColor(srgbRed: 0.102, green: 0.169, blue: 0.235, alpha: 0.502)"},
      {{51, 0, 0, 0}, ColorFormat::rgb, "rgba(51, 0, 0, 0)"},
      {{51, 0, 0, 255}, ColorFormat::swiftUI, "Color(red: 0.2, green: 0, blue: 0)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ColorText::string(PickedColor::from(c.pixel, PickedColorSpace::sRGB), c.format), c.text);

  EXPECT_EQ(example(ColorFormat::hex), "#1A2B3C");
  EXPECT_EQ(example(ColorFormat::rgb), "rgb(26, 43, 60)");
  EXPECT_EQ(example(ColorFormat::swiftUI), "Color(red: 0.102, green: 0.169, blue: 0.235)");
  EXPECT_EQ(example(ColorFormat::nsColor), "NSColor(srgbRed: 0.102, green: 0.169, blue: 0.235, alpha: 1)");
  // Components outside 0 to 1 are clamped before formatting: -0.5 becomes 00, 1.5 becomes FF, and
  // 0.5 is 127.5, rounded up to 80. Alpha 2 counts as 1, so no alpha digits follow.
  EXPECT_EQ(ColorText::string({-0.5, 1.5, 0.5, 2, false}, ColorFormat::hex), "#00FF80");
}

TEST(ColorPickerSession, TargetNudgeAndFormats) {
  ColorPickerSession session(10, 5, ColorFormat::nsColor);
  session.moved({8, 2});
  session.nudgeBy(1, 1);
  EXPECT_EQ(session.target(), (PixelPoint{9, 3}));
  session.nudgeBy(5, 0);  // against the edge: no offset beyond it
  EXPECT_EQ(session.target(), (PixelPoint{9, 3}));
  EXPECT_EQ(session.nudge, (PixelPoint{1, 1}));
  session.moved({2, 2});  // the mouse drops the keyboard offset
  EXPECT_EQ(session.target(), (PixelPoint{2, 2}));
  session.moved({-4, 40});
  EXPECT_EQ(session.target(), (PixelPoint{0, 4}));

  ColorPickerSession single(1, 1, ColorFormat::hex);
  single.moved({3, 7});
  EXPECT_EQ(single.target(), (PixelPoint{0, 0}));
  single.nudgeBy(0, 1);
  // The pointer stays stored as (3, 7) although the target is clamped to (0, 0). The offset is the
  // clamped target minus the pointer, hence (-3, -7).
  EXPECT_EQ(single.nudge, (PixelPoint{-3, -7}));

  std::vector<ColorFormat> cycle;
  for (int i = 0; i < 5; ++i) {
    session.cycleFormat();
    cycle.push_back(session.format);
  }
  EXPECT_EQ(cycle, (std::vector<ColorFormat>{ColorFormat::hex, ColorFormat::rgb, ColorFormat::swiftUI,
                                             ColorFormat::nsColor, ColorFormat::hex}));
}

}  // namespace
}  // namespace pictrove
