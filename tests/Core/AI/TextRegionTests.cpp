/*
 * Exercises the geometry that leads from recognized text to areas of an image. RecognizedPage puts
 * lines into reading order and joins them, in fractions of the page with y growing upward.
 * TextRegionMapping turns such boxes into pixel rectangles measured from the top, cuts a box down
 * to some of its characters, and merges padded rectangles into the regions that become redaction
 * items.
 */
#include <gtest/gtest.h>

#include "Core/AI/RecognizedPage.h"
#include "Core/AI/TextRegionMapping.h"

namespace pictrove {
namespace {

// The row tests lean on the default height: half of 0.1 is 0.05, and neighbours less than that
// apart stay in one row.
RecognizedLine line(std::string text, double x, double y, double w = 0.2, double h = 0.1) {
  return {std::move(text), Rect(x, y, w, h)};
}

TEST(RecognizedPage, ReadingOrderAndText) {
  // The top line has the largest y, 0.8; within the row at 0.5 the smaller x goes first.
  RecognizedPage sideBySide({line("right", 0.5, 0.5), line("left", 0.1, 0.5), line("top", 0.1, 0.8)});
  EXPECT_EQ(sideBySide.lines[0].text, "top");
  EXPECT_EQ(sideBySide.lines[1].text, "left");
  EXPECT_EQ(sideBySide.text(), "top\nleft right");

  // Each 0.4 of a height lower than the one before: the third is 0.8 below
  // the row's first line, yet within half a height of its neighbour.
  RecognizedPage stairs({line("one", 0.0, 0.50), line("two", 0.3, 0.46), line("three", 0.6, 0.42)});
  EXPECT_EQ(stairs.lines.size(), 3u);
  EXPECT_EQ(stairs.lines[2].text, "three");
  EXPECT_EQ(stairs.text(), "one two three");

  RecognizedPage empty;
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.text(), "");
  RecognizedPage blank({line("  ", 0, 0.5), line("\n", 0, 0.1)});
  // Whitespace alone counts as empty, although text() still returns it.
  EXPECT_TRUE(blank.isEmpty());
  // Two spaces, the break between the rows, then the newline that is the second line's own text.
  EXPECT_EQ(blank.text(), "  \n\n");

  // Zero-height lines share a row only within 0.0001.
  RecognizedPage flat({line("a", 0, 0.5, 0.1, 0), line("b", 0.2, 0.50005, 0.1, 0), line("c", 0.4, 0.5002, 0.1, 0)});
  // "b" is 0.00005 above "a", so the two share a row and go by x; "c" is 0.00015 above "b", which
  // makes it a higher row.
  EXPECT_EQ(flat.text(), "c\na b");
}

TEST(TextRegionMapping, PixelRectAndSlice) {
  EXPECT_EQ(TextRegionMapping::pixelRect(Rect(0, 0, 1, 1), {1000, 500}), Rect(0, 0, 1000, 500));
  // The vertical axis flips: 1 - 0.9 - 0.1 = 0 from the top, and 0.1 * 500 = 50 high.
  EXPECT_EQ(TextRegionMapping::pixelRect(Rect(0.1, 0.9, 0.5, 0.1), {1000, 500}), Rect(100, 0, 500, 50));
  Rect box(0.1, 0.2, 0.5, 0.05);
  EXPECT_EQ(TextRegionMapping::slice(box, "0123456789", {0, 10}), box);
  // The width is shared evenly among the characters: 0.5 / 10 = 0.05 for one of ten.
  Rect first = TextRegionMapping::slice(box, "0123456789", {0, 1});
  EXPECT_DOUBLE_EQ(first.width(), 0.05);
  EXPECT_EQ(first.origin, box.origin);
  // With no characters to divide the width by, the whole box comes back, whatever the range.
  EXPECT_EQ(TextRegionMapping::slice(box, "", {2, 4}), box);
  // "é" written with a combining accent is one character of three.
  EXPECT_DOUBLE_EQ(TextRegionMapping::slice(Rect(0, 0, 3, 1), "e\xCC\x81xy", {1, 2}).minX(), 1);
}

TEST(TextRegionMapping, MergesPaddedRectangles) {
  Size image{200, 100};
  struct Case {
    const char* name;
    std::vector<Rect> input;
    // Applied in full left and right. It also caps the padding above and below, so 0 adds nothing
    // and 40 / 8 = 5 is held to 4.
    double padding;
    std::vector<Rect> expected;
  };
  // Merging has to go on until nothing more joins. In "group grown into a finished one" neither of
  // the first two rectangles meets the third, but their union, x 5 to 15 and y 0 to 14, does.
  const std::vector<Case> cases{
      // Above and below by an eighth of the height, a pixel at least.
      {"overlapping after padding", {Rect(10, 10, 10, 5), Rect(25, 10, 10, 5)}, 4, {Rect(6, 9, 33, 7)}},
      {"a tall one padded in full", {Rect(10, 10, 40, 40)}, 4, {Rect(6, 6, 48, 48)}},
      // Two lines one above the other, touching once padded: two regions,
      // so neither takes in what is beside the other.
      {"lines of two rows", {Rect(10, 10, 100, 16), Rect(10, 27, 30, 16)}, 4,
       {Rect(6, 8, 108, 20), Rect(6, 25, 38, 20)}},
      {"a chain of rows", {Rect(0, 0, 50, 10), Rect(40, 9, 50, 10), Rect(80, 18, 50, 10)}, 2,
       {Rect(0, 0, 52, 12), Rect(38, 7, 54, 14), Rect(78, 16, 54, 14)}},
      {"far apart, sorted", {Rect(150, 60, 10, 10), Rect(100, 10, 5, 5), Rect(10, 10, 5, 5)}, 0,
       {Rect(10, 10, 5, 5), Rect(100, 10, 5, 5), Rect(150, 60, 10, 10)}},
      {"chain in any order", {Rect(0, 0, 10, 10), Rect(40, 0, 10, 10), Rect(8, 0, 34, 10)}, 0, {Rect(0, 0, 50, 10)}},
      {"chain reversed", {Rect(8, 0, 34, 10), Rect(40, 0, 10, 10), Rect(0, 0, 10, 10)}, 0, {Rect(0, 0, 50, 10)}},
      {"outside the image", {Rect(300, 10, 5, 5), Rect(10, 100, 5, 5)}, 0, {}},
      {"sliver rounds out to a pixel", {Rect(10, 99.6, 5, 5)}, 0, {Rect(10, 99, 5, 1)}},
      {"group grown into a finished one", {Rect(5, 12, 10, 2), Rect(12, 0, 2, 14), Rect(0, 0, 10, 10)}, 0,
       {Rect(0, 0, 15, 14)}},
      {"clipped at the edge, rounded out", {Rect(195.5, -3, 10, 5.2)}, 0, {Rect(195, 0, 5, 3)}},
      {"negative size", {Rect(20, 20, -10, -10)}, 0, {Rect(10, 10, 10, 10)}},
  };
  // Vectors compare in order, so the regions must also come out sorted from the top down, then
  // from the left.
  for (const auto& c : cases) EXPECT_EQ(TextRegionMapping::merged(c.input, image, c.padding), c.expected) << c.name;
}

TEST(TextRegionMapping, RedactionItemsPadByTheScale) {
  struct Case {
    double scale;
    double padding;
  };
  // Four pixels for each unit of scale, but never under four: 2 gives 8, while 0.5 would give 2
  // and is held at 4.
  for (const auto& c : {Case{2, 8}, Case{1, 4}, Case{0.5, 4}}) {
    auto items = TextRegionMapping::redactionItems({Rect(50, 50, 10, 10), Rect(150, 50, 10, 10)}, {400, 300}, c.scale,
                                                   RedactionStyle::blur);
    // Even with 8 pixels the first ends at x 68 and the second starts at 142, so they stay two
    // items.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NE(items[0].id, items[1].id);
    EXPECT_EQ(items[0].style, (AnnotationStyle{AnnotationColor::red, 4}));
    // 1.25 pixels above and below, rounded out.
    EXPECT_EQ(items[0].shape,
              AnnotationShape(RedactionShape{Rect(50 - c.padding, 48, 10 + 2 * c.padding, 14), RedactionStyle::blur}));
  }
  EXPECT_TRUE(TextRegionMapping::redactionItems({}, {400, 300}, 1, RedactionStyle::pixelate).empty());
}

}  // namespace
}  // namespace pictrove
