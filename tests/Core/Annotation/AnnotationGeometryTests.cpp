/*
 * Pins down the arithmetic of annotation marks: snapping, dragging and resizing, arrow heads, hit
 * tests, handle picking and text layout. Expected values are worked out by hand, in a space whose
 * y axis grows downwards. The first tests call the geometry functions directly, and the later ones
 * reach similar rules through whole annotation items. Wherever text is measured, the fake font
 * stands in for a real one, so sizes follow from the character count and font size alone.
 */
#include <gtest/gtest.h>

#include "Core/Annotation/AnnotationGeometry.h"
#include "Core/Annotation/AnnotationItem.h"
#include "Core/Annotation/AnnotationTextLayout.h"
#include "tests/Core/Annotation/AnnotationFixtures.h"

namespace pictrove {
namespace {

using Handle = AnnotationHandle;

// Compares each coordinate with a tiny tolerance, for results that pass through roots or
// divisions. Tests whose results must be exact use EXPECT_EQ instead.
void expectNear(Point actual, Point expected, const std::string& context) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << context;
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << context;
}

// Each call draws a fresh random id, so a test about identity has to compare against the same
// item, not a second one built alike.
AnnotationItem markWithLineWidth(AnnotationShape shape, double lineWidth = 4) {
  return {Uuid::random(), std::move(shape), {AnnotationColor::red, lineWidth}};
}

TEST(AnnotationGeometry, ConstrainedAngleProjectsOntoTheNearestDiagonal) {
  struct Case { Point to; Point expected; };
  const Case cases[] = {
      {{10, 1}, {10, 0}},
      {{10, 9}, {9.5, 9.5}},
      {{0, 0}, {0, 0}},
      {{-1, -10}, {0, -10}},
      {{-10, 10}, {-10, 10}},
      {{-10, 0.5}, {-10, 0}},
  };
  for (const auto& c : cases)
    expectNear(AnnotationGeometry::constrainedAngle({0, 0}, c.to), c.expected,
               std::to_string(c.to.x) + "," + std::to_string(c.to.y));
  // Horizontal snaps are exact, not off by a rounding error.
  EXPECT_EQ(AnnotationGeometry::constrainedAngle({3, 7}, {20, 8}).y, 7);
}

// The start and the pointer are opposite corners in either order, so width and height never come
// out negative. With square set, the larger offset gives both sides and each axis keeps its own
// direction: for (10, 0) the offset is (0, −10), giving side 10, up and to the right.
TEST(AnnotationGeometry, DragRects) {
  struct Case { Point to; bool square; Rect expected; };
  const Case cases[] = {
      {{30, 20}, false, {10, 10, 20, 10}},
      {{0, 0}, false, {0, 0, 10, 10}},
      {{40, 0}, true, {10, -20, 30, 30}},  // (30, −10) from (10, 10): a square above and to the right
      {{10, 0}, true, {10, 0, 10, 10}},    // a zero width counts as positive
  };
  for (const auto& c : cases) EXPECT_EQ(AnnotationGeometry::rect({10, 10}, c.to, c.square), c.expected);
}

// A corner handle keeps the opposite corner fixed, and an edge handle keeps the opposite edge and
// leaves the other axis alone. Dragging topLeft to (60, 70) is measured from the anchor (50, 50),
// which gives x 50…60 and y 50…70. A handle that a rect doesn't have, such as start, returns the
// rect unchanged.
TEST(AnnotationGeometry, ResizeByHandle) {
  const Rect r(10, 20, 40, 30);  // x 10…50, y 20…50
  struct Case { Handle handle; Point p; bool square; Rect expected; };
  const Case cases[] = {
      {Handle::bottomRight, {60, 70}, false, {10, 20, 50, 50}},
      {Handle::topLeft, {60, 70}, false, {50, 50, 10, 20}},    // crosses the anchor and flips
      {Handle::bottomRight, {30, 80}, true, {10, 20, 60, 60}}, // side is the larger offset
      {Handle::topLeft, {0, 40}, true, {0, 0, 50, 50}},        // offset (−50, −10) squares up and left
      {Handle::right, {0, 99}, false, {0, 20, 10, 30}},        // past the left edge: starts at the pointer
      {Handle::top, {99, 60}, false, {10, 50, 40, 10}},
      {Handle::bottom, {0, 25}, true, {10, 20, 40, 5}},       // edges ignore square
      {Handle::left, {45, 0}, false, {45, 20, 5, 30}},
      {Handle::start, {0, 0}, false, r},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AnnotationGeometry::resize(r, c.handle, c.p, c.square), c.expected) << toString(c.handle);
}

TEST(AnnotationGeometry, ArrowHeads) {
  // With no length there is no direction to point in, so all four points fall together instead of
  // becoming NaN.
  auto zero = AnnotationGeometry::arrowHead({5, 5}, {5, 5}, 4);
  EXPECT_EQ(zero, (ArrowHead{{5, 5}, {5, 5}, {5, 5}, {5, 5}}));

  // The head is 4.5 × 4 = 18 long and reaches half of that, 9, to either side. The shaft stops 0.6
  // of the head's length before the tip, short of the head's base at x = 82.
  auto full = AnnotationGeometry::arrowHead({0, 0}, {100, 0}, 4);  // head 18 long
  EXPECT_EQ(full.tip, (Point{100, 0}));
  expectNear(full.left, {82, -9}, "left");
  expectNear(full.right, {82, 9}, "right");
  expectNear(full.shaftEnd, {100 - 0.6 * 18, 0}, "shaft");

  // At length 10 the head can't be 18 long, so it takes the whole arrow and keeps its proportions:
  // 10 long and 5 to either side.
  auto shortArrow = AnnotationGeometry::arrowHead({0, 0}, {0, 10}, 4);  // shorter than 4.5 line widths
  expectNear(shortArrow.left, {5, 0}, "left level with the start");
  expectNear(shortArrow.right, {-5, 0}, "right level with the start");
}

// Line widths, counter radii and font sizes are multiplied by the scale, while points and
// tolerances are taken as they are. The hollow outline is hit within 1 + 2 = 3 of the edge, so x
// 97.5 hits and 103 doesn't. The counter's radius is 14 × 2 = 28, so y 78 is on its edge, while
// 80.5 is 30.5 away and beyond 28 + 2.
TEST(AnnotationItem, HitTests) {
  FakeTextMeasurer fonts;
  const auto hollow = markWithLineWidth(RectangleShape{{0, 0, 100, 100}, false}, 2);  // reach 1 + tolerance
  const auto filled = markWithLineWidth(RectangleShape{{0, 0, 100, 100}, true}, 2);
  // The reach of 1 from either side covers the whole width of 1.5, so no hollow middle is left to
  // miss.
  const auto narrow = markWithLineWidth(RectangleShape{{0, 0, 1.5, 100}, false}, 2);
  const auto arrow = markWithLineWidth(ArrowShape{{0, 0}, {100, 0}}, 4);
  const auto counter = markWithLineWidth(CounterShape{{50, 50}, 1}, 2);  // radius 14 points
  const auto highlight = markWithLineWidth(HighlightShape{{10, 10, 20, 20}}, 8);
  const auto text = markWithLineWidth(TextShape{{10, 10}, "ab", 10});  // 10 × 11 points
  struct Case { const AnnotationItem& item; Point p; double tolerance; double scale; bool hit; const char* what; };
  const Case cases[] = {
      {hollow, {50, 50}, 2, 1, false, "hollow centre"},
      {hollow, {97.5, 50}, 2, 1, true, "hollow outline, inside"},
      {hollow, {102.9, 50}, 2, 1, true, "hollow outline, outside"},
      {hollow, {103, 50}, 2, 1, false, "beyond the grown rect's open edge"},
      {filled, {50, 50}, 2, 1, true, "filled centre"},
      {narrow, {0.75, 50}, 0, 1, true, "narrower than twice the reach"},
      {arrow, {50, 4}, 0, 2, true, "line width 4 at scale 2 reaches 4 pixels"},
      {arrow, {50, 4.01}, 0, 2, false, "just beyond the reach"},
      {arrow, {-3, -4}, 0.1, 2, false, "past the start, 5 away"},
      {counter, {50, 78}, 0, 2, true, "counter edge at scale 2"},
      {counter, {50, 80.5}, 2, 2, false, "counter beyond the tolerance"},
      {highlight, {9, 9}, 1, 1, true, "highlight ignores the line width"},
      {highlight, {8.5, 20}, 1, 1, false, "highlight beyond the tolerance"},
      {text, {39, 31}, 0, 3, true, "text frame grows with the scale"},
      {text, {21, 15}, 0, 1, false, "text frame at scale 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.item.contains(c.p, c.tolerance, c.scale, fonts), c.hit) << c.what;
  // At scale 3 the font size is 30: two characters of 15 make 30 wide, and 24 + 7.5 + 3 = 34.5 is
  // rounded up to 35.
  EXPECT_EQ(text.frame(3, fonts), Rect(10, 10, 30, 35));
}

// On a mark this small several handles lie within the tolerance at once, so the nearest must win
// rather than the first one in range. At (4, 2.1) that is right, 0.1 away at (4, 2).
TEST(AnnotationItem, HandleUnderThePointer) {
  const auto tiny = markWithLineWidth(RectangleShape{{0, 0, 4, 4}, false});
  struct Case { Point p; double tolerance; std::optional<Handle> expected; };
  const Case cases[] = {
      {{0.5, 0}, 6, Handle::topLeft},   // nearer than top at (2, 0)
      {{1, 0}, 6, Handle::topLeft},     // tie with top: the earlier wins
      {{4, 2.1}, 6, Handle::right},
      {{20, 20}, 6, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tiny.handle(c.p, c.tolerance), c.expected) << c.p.x << "," << c.p.y;
  const auto arrow = markWithLineWidth(ArrowShape{{0, 0}, {10, 0}});
  // The end at (10, 0) is about 1.41 from the pointer, inside the tolerance of 2.
  EXPECT_EQ(arrow.handle({9, 1}, 2), Handle::end);
  EXPECT_TRUE(markWithLineWidth(CounterShape{{0, 0}, 1}).handles().empty());
}

// Moving and resizing return changed copies: the redaction is moved from its first rect even after
// a resize was made from it. A handle that doesn't belong to the shape gives back an equal item.
TEST(AnnotationItem, MoveAndResizeKeepIdentityAndPayload) {
  auto redaction = markWithLineWidth(RedactionShape{{0, 0, 10, 10}, RedactionStyle::blur});
  auto resized = redaction.resized(Handle::bottomRight, {20, 30}, false);
  EXPECT_EQ(resized.id, redaction.id);
  EXPECT_EQ(resized.shape, AnnotationShape(RedactionShape{{0, 0, 20, 30}, RedactionStyle::blur}));
  EXPECT_EQ(redaction.moved(5, -5).shape, AnnotationShape(RedactionShape{{5, -5, 10, 10}, RedactionStyle::blur}));

  auto counter = markWithLineWidth(CounterShape{{1, 1}, 7});
  EXPECT_EQ(counter.moved(2, 3).shape, AnnotationShape(CounterShape{{3, 4}, 7}));
  EXPECT_EQ(counter.resized(Handle::topLeft, {50, 50}, false), counter);
  auto arrow = markWithLineWidth(ArrowShape{{0, 0}, {10, 0}});
  EXPECT_EQ(arrow.resized(Handle::top, {50, 50}, false), arrow);
  // The snap is taken around the end that stays put. The offset from (10, 0) to (20, 9) is (10,
  // 9), which projects to (9.5, 9.5).
  auto snapped = std::get<ArrowShape>(arrow.resized(Handle::start, {20, 9}, true).shape);
  expectNear(snapped.start, {19.5, 9.5}, "start snapped around the end");
  EXPECT_EQ(snapped.end, (Point{10, 0}));
}

// A carriage return is dropped only before a line feed; alone it stays in its line and counts as a
// character. The width is that of the longest line, but at least half the font size, and the
// height is 23 for each line, so empty text still takes up one line.
TEST(AnnotationTextLayout, SplitsAtLineFeedsOnly) {
  FakeTextMeasurer fonts;
  struct Case { const char* text; std::vector<std::string> lines; Size size; };
  const Case cases[] = {
      {"one\r\ntwo", {"one", "two"}, {30, 46}},
      {"ab\n", {"ab", ""}, {20, 46}},
      {"", {""}, {10, 23}},  // ceil(20 × 0.5) wide
      {"a\rb", {"a\rb"}, {30, 23}},
  };
  for (const auto& c : cases) {
    AnnotationTextLayout layout(c.text, 20, fonts);
    EXPECT_EQ(layout.lines, c.lines) << c.text;
    EXPECT_EQ(layout.lineHeight, 23) << c.text;  // 16 + 5 + 2
    EXPECT_EQ(layout.size, c.size) << c.text;
  }
  // Heights and widths are rounded up: 16.8 + 5.25 + 2.1 and 21 × 0.5.
  EXPECT_EQ(AnnotationTextLayout("", 21, fonts).size, (Size{11, 25}));
}

}  // namespace
}  // namespace pictrove
