/*
 * Checks the short texts in which colours, backgrounds, sizes and styles are typed by people and
 * stored in JSON. Reading is lenient about case and outer spaces and gives an empty optional for
 * anything else it doesn't know; writing gives one normal form, which reads back as an equal
 * value. A style is built from the other parts, and its decoder replaces a bad part with the
 * default instead of failing.
 */
#include <gtest/gtest.h>

#include "Core/Beautify/BeautifyBackground.h"
#include "Core/Beautify/BeautifyColor.h"
#include "Core/Beautify/BeautifyGradient.h"
#include "Core/Beautify/BeautifySize.h"
#include "Core/Beautify/BeautifyStyle.h"

namespace pictrove {
namespace {

using Background = BeautifyBackground;

const BeautifyColor white = BeautifyColor::rgb(0xFFFFFF);
const BeautifyColor black = BeautifyColor::rgb(0x000000);

TEST(BeautifyColor, ReadsHexForms) {
  // The expected text is the colour printed again, so a case shows both that the input is read and
  // how it is normalised: upper-case digits, a leading #, and alpha only when it isn't opaque.
  struct Case { const char* text; std::optional<std::string> hex; };
  const Case cases[] = {
      {"#386545", "#386545"},
      {"386545", "#386545"},
      {" \t#38654f\u00A0", "#38654F"},      // spaces, a tab and a no-break space trimmed
      {"#38654580", "#38654580"},
      {"#386545ff", "#386545"},              // opaque alpha prints six digits
      {"#FFF", std::nullopt},
      {"#3865451", std::nullopt},
      {"##386545", std::nullopt},
      {"#38654G", std::nullopt},
      {"#386545\n", std::nullopt},           // line breaks are not trimmed
      {"", std::nullopt},
      {"\uFF13\uFF18\uFF16\uFF15\uFF14\uFF15", std::nullopt},  // full-width digits are not hex
  };
  for (const auto& c : cases) {
    auto color = BeautifyColor::fromHex(c.text);
    ASSERT_EQ(color.has_value(), c.hex.has_value()) << c.text;
    if (color) {
      EXPECT_EQ(color->hex(), *c.hex) << c.text;
    }
  }
  auto half = BeautifyColor::fromHex("38654580");
  ASSERT_TRUE(half);
  // The last two digits are alpha: 0x80 is 128 of 255, so slightly more than one half.
  EXPECT_DOUBLE_EQ(half->alpha, 128 / 255.0);
  EXPECT_DOUBLE_EQ(half->red, 0x38 / 255.0);
}

TEST(BeautifyColor, PrintsClampedBytes) {
  struct Case { BeautifyColor color; const char* hex; };
  // Channels are limited to 0 to 1 and then rounded: 0.5 × 255 = 127.5 gives 80 in hex, and 0.1 ×
  // 255 = 25.5 gives 1A. An alpha of 2 becomes 1 and isn't printed.
  const Case cases[] = {
      {{0.5, 0, 1, 0.999}, "#8000FFFF"},   // 0.999 × 255 rounds up, but alpha below 1 still prints
      {{0.5, 0, 1, 1}, "#8000FF"},
      {{-0.2, 1.7, 0.1, 2}, "#00FF1A"},
      {{0, 0, 0, 0}, "#00000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.color.hex(), c.hex);
}

TEST(BeautifyBackground, ParsesEveryForm) {
  const auto& g = BeautifyGradient::presets();
  struct Case { const char* text; std::optional<Background> expected; };
  // A gradient's name works with or without the "gradient:" prefix, but a pair of colours needs
  // it. There must be exactly two colours, so a doubled or trailing comma is refused. Colour names
  // are unknown here.
  const Case cases[] = {
      {"transparent", Background::transparent()},
      {"  NONE\t", Background::transparent()},
      {"Wallpaper", Background::wallpaper()},
      {" desktop ", Background::wallpaper()},
      {"#FFFFFF", Background::solid(white)},
      {"000000", Background::solid(black)},
      {"meadow", g[0].background()},
      {"gradient:Moss", g[4].background()},
      {"GRADIENT: moss", g[4].background()},
      {"gradient:#FFFFFF,#000000", Background::gradient(white, black)},
      {"gradient: #FFFFFF , 000000 ", Background::gradient(white, black)},
      {"#FFFFFF,#000000", std::nullopt},
      {"gradient:#FFFFFF", std::nullopt},
      {"gradient:#FFFFFF,,#000000", std::nullopt},
      {"gradient:#FFFFFF,#000000,", std::nullopt},
      {"gradient:", std::nullopt},
      {"White", std::nullopt},
      {"Paper", std::nullopt},
      {"transparent\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Background::fromSpec(c.text), c.expected) << c.text;
}

TEST(BeautifyBackground, SpecsRoundTrip) {
  const Background forest = BeautifyGradient::named("Forest")->background();
  // A named gradient is written as its colours, so stored text doesn't depend on the name being
  // known later.
  EXPECT_EQ(forest.textForm(), "gradient:#386545,#172D25");
  const Background cases[] = {forest, Background::solid(*BeautifyColor::fromHex("#FF000080")), Background::transparent(),
                              Background::wallpaper()};
  for (const auto& b : cases) {
    EXPECT_EQ(Background::fromSpec(b.textForm()), b) << b.textForm();
    EXPECT_EQ(Background::fromJson(b.toJson()), b) << b.textForm();
  }
  EXPECT_EQ(Background::solid(white).textForm(), "#FFFFFF");
  EXPECT_EQ(Background::transparent().textForm(), "transparent");
  // JSON of another type than a string is refused, like a string that can't be read.
  EXPECT_FALSE(Background::fromJson(Json(3)));
  EXPECT_FALSE(Background::fromJson(Json("Paper")));
}

TEST(BeautifyBackground, Opacity) {
  EXPECT_TRUE(Background::solid(white).isOpaque());
  EXPECT_FALSE(Background::solid({1, 1, 1, 0.5}).isOpaque());
  // One translucent end is enough to make the whole gradient translucent.
  EXPECT_FALSE(Background::gradient(white, {0, 0, 0, 0.9}).isOpaque());
  EXPECT_FALSE(Background::transparent().isOpaque());
  EXPECT_TRUE(Background::wallpaper().isOpaque());
}

TEST(BeautifySize, ParsesEveryForm) {
  struct Case { const char* text; std::optional<BeautifySize> expected; };
  // A lone "x" is a named size, while "x100" and "1600x" are canvases lacking a side. Widths and
  // sides run from 16 to 8192, both ends included, and a number too long for 64 bits is refused. A
  // leading plus is accepted, but spaces inside aren't.
  const Case cases[] = {
      {"x", BeautifySize::canvas(1600, 900)},
      {"README", BeautifySize::fixedWidth(1280)},
      {" original ", BeautifySize::original()},
      {"x-square", BeautifySize::canvas(1080, 1080)},
      {"LinkedIn", BeautifySize::canvas(1200, 627)},
      {"Original size", std::nullopt},
      {"16w", BeautifySize::fixedWidth(16)},
      {"8192W", BeautifySize::fixedWidth(8192)},
      {"+640w", BeautifySize::fixedWidth(640)},
      {"15w", std::nullopt},
      {"8193w", std::nullopt},
      {"w", std::nullopt},
      {"12.5w", std::nullopt},
      {"-640w", std::nullopt},
      {"99999999999999999999w", std::nullopt},
      {"16x16", BeautifySize::canvas(16, 16)},
      {"8192X8192", BeautifySize::canvas(8192, 8192)},
      {"8193x100", std::nullopt},
      {"100 x 100", std::nullopt},
      {"16x16x16", std::nullopt},
      {"x100", std::nullopt},
      {"1600x", std::nullopt},
      {"1 600x900", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(BeautifySize::fromSpec(c.text), c.expected) << c.text;
}

TEST(BeautifySize, SpecsAndTitles) {
  // A known size has its label and numbers as title, others just the numbers. Titles use the ×
  // sign and the text form a plain x. A title isn't meant for reading back: "Original size" is
  // refused above.
  struct Case { BeautifySize size; const char* described; const char* title; };
  const Case cases[] = {
      {BeautifySize::canvas(1600, 900), "1600x900", "X post 16:9 (1600 \u00D7 900)"},
      {BeautifySize::fixedWidth(1280), "1280w", "README width (1280)"},
      {BeautifySize::fixedWidth(1000), "1000w", "1000 wide"},
      {BeautifySize::canvas(1200, 800), "1200x800", "1200 \u00D7 800"},
      {BeautifySize::original(), "original", "Original size"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.size.textForm(), c.described);
    EXPECT_EQ(c.size.title(), c.title);
    EXPECT_EQ(BeautifySize::fromJson(c.size.toJson()), c.size) << c.described;
  }
}

TEST(BeautifyStyle, InitialiserClampsButAssignmentDoesNot) {
  // The limits are 0 to 400 for padding, 200 at most for the corner and 100 for the shadow.
  BeautifyStyle style(-5, Background::transparent(), 500, 101, BeautifySize::original());
  EXPECT_EQ(style.padding, 0);
  EXPECT_EQ(style.cornerRadius, 200);
  EXPECT_EQ(style.shadow, 100);
  // Fields are plain data, so a value assigned later stays out of range, and code that reads them
  // can't rely on the limits.
  style.padding = 900;
  EXPECT_EQ(style.padding, 900);
}

TEST(BeautifyStyle, DecodesKeyByKey) {
  // Padding 900 is a number and is limited to 400. "plaid" is no background and the text "8" is no
  // number, so both give way to their defaults, as do the missing keys.
  auto style = BeautifyStyle::fromJson(Json::parse(R"({"padding":900,"background":"plaid","shadow":"8"})"));
  ASSERT_TRUE(style);
  EXPECT_EQ(style->padding, 400);
  EXPECT_EQ(style->background, BeautifyGradient::presets()[0].background());
  EXPECT_EQ(style->cornerRadius, 12);
  EXPECT_EQ(style->shadow, 24);
  EXPECT_EQ(style->size, BeautifySize::original());
  // 1e12 is far beyond a 32-bit integer, yet it must end at the upper limit and not as a wrapped
  // number.
  EXPECT_EQ(BeautifyStyle::fromJson(Json::parse(R"({"padding":-3,"cornerRadius":1e12})"))->cornerRadius, 200);
  EXPECT_FALSE(BeautifyStyle::fromJson(Json::array()));

  BeautifyStyle custom(10, Background::solid(*BeautifyColor::fromHex("#FF000080")), 4, 0, BeautifySize::canvas(800, 600));
  EXPECT_EQ(json::dump(custom.toJson()),
            R"({"padding":10,"background":"#FF000080","cornerRadius":4,"shadow":0,"size":"800x600"})");
  EXPECT_EQ(BeautifyStyle::fromJson(custom.toJson()), custom);
}

TEST(BeautifyStyle, Transparency) {
  // There are two ways to be transparent: a background that isn't opaque, or rounded corners at
  // original size with no padding. A padding of 1, a corner of 0 or a fixed width each rules out
  // the second.
  struct Case { BeautifyStyle style; bool transparent; };
  const Case cases[] = {
      {{64, Background::solid({1, 1, 1, 0.5}), 12, 24, BeautifySize::original()}, true},
      {{0, Background::wallpaper(), 12, 24, BeautifySize::original()}, true},
      {{0, Background::wallpaper(), 12, 24, BeautifySize::fixedWidth(1280)}, false},
      {{1, Background::wallpaper(), 12, 24, BeautifySize::original()}, false},
      {{0, Background::wallpaper(), 0, 24, BeautifySize::original()}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.style.hasTransparency(), c.transparent) << json::dump(c.style.toJson());
}

}  // namespace
}  // namespace pictrove
