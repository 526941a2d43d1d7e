/*
 * Checks the pixel ruler from pointer to label. RulerGeometry maps pointer positions to image
 * pixels and drags to boxes, and EdgeFinder walks from a pixel over similar colours to give spans
 * in four directions. RulerMeasurement turns spans or a size into text. PixelRulerSession ties
 * hovering and dragging together: it is driven by hovered, pressed, dragged and released, and
 * reports the current box or, without one, the last hover.
 */
#include <gtest/gtest.h>

#include "Core/Measure/EdgeFinder.h"
#include "Core/Measure/PixelRulerSession.h"
#include "Core/Measure/RulerGeometry.h"
#include "Core/Measure/RulerMeasurement.h"

namespace pictrove {
namespace {

PixelBuffer solid(int width, int height) {
  return PixelBuffer(width, height, [](PixelPoint) { return PixelColor{40, 80, 120, 255}; });
}

// Grey rising by `step` per column.
PixelBuffer gradient(int width, int step) {
  return PixelBuffer(width, 1, [&](PixelPoint p) {
    // The largest value used is 7 * 17 = 119, so the cast to a byte does not wrap.
    auto v = static_cast<std::uint8_t>(p.x * step);
    return PixelColor{v, v, v, 255};
  });
}

TEST(PixelBuffer, BytesRowByRow) {
  PixelBuffer buffer(2, 2, [](PixelPoint p) { return PixelColor{std::uint8_t(p.x), std::uint8_t(p.y), 7, 255}; });
  EXPECT_EQ(buffer.bytes(), (std::vector<std::uint8_t>{0, 0, 7, 255, 1, 0, 7, 255, 0, 1, 7, 255, 1, 1, 7, 255}));
  EXPECT_EQ(buffer.color({1, 0}), (PixelColor{1, 0, 7, 255}));
  EXPECT_EQ(buffer.color({2, 0}), PixelColor{});  // outside: never read past the bytes
  EXPECT_EQ(PixelBuffer::fromBytes(2, 2, buffer.bytes()), buffer);
  // Two by three pixels need 24 bytes at four per pixel, but only 16 are passed.
  EXPECT_FALSE(PixelBuffer::fromBytes(2, 3, buffer.bytes()));
  EXPECT_FALSE(PixelBuffer::fromBytes(-1, -4, {0, 0, 0, 0}));
  EXPECT_EQ(buffer.clamped({-3, 9}), (PixelPoint{0, 1}));
  // An empty buffer has no last pixel, so clamping has to give 0 and not size - 1 = -1.
  EXPECT_EQ(PixelBuffer().clamped({5, 5}), (PixelPoint{0, 0}));
}

TEST(EdgeFinder, WalksToEdgesWithinTheTolerance) {
  PixelBuffer line(10, 1, [](PixelPoint p) {
    return p.x == 5 ? PixelColor{57, 80, 120, 255} : PixelColor{40, 80, 120, 255};  // 17 apart
  });
  struct Case { const char* what; PixelBuffer buffer; PixelPoint at; int tolerance; RulerSpans expected; };
  // Spans are left, right, up and down, not counting the starting pixel. Each pixel is compared
  // with its neighbour, not with the start: the gradient of 16 is followed to a total difference
  // of 112. A difference equal to the tolerance still passes.
  const Case cases[] = {
      {"single colour", solid(10, 6), {3, 2}, 16, {3, 6, 2, 3}},
      {"stops before a line", line, {2, 0}, 16, {2, 2, 0, 0}},
      {"a larger tolerance crosses it", line, {2, 0}, 17, {2, 7, 0, 0}},
      {"gradient of 16 followed", gradient(8, 16), {0, 0}, 16, {0, 7, 0, 0}},
      {"gradient of 17 stops at once", gradient(8, 17), {3, 0}, 16, {0, 0, 0, 0}},
      {"outside", solid(4, 4), {4, 0}, 16, {0, 0, 0, 0}},
      {"corner", solid(4, 4), {3, 3}, 16, {3, 0, 3, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(EdgeFinder::spans(c.buffer, c.at, c.tolerance), c.expected) << c.what;
  auto spans = EdgeFinder::spans(solid(10, 6), {3, 2});
  // The starting pixel is added to the spans: 3 + 6 + 1 = 10 across and 2 + 3 + 1 = 6 down.
  EXPECT_EQ(spans.width(), 10);
  EXPECT_EQ(spans.height(), 6);
  EXPECT_EQ(spans.pixelRect({3, 2}), Rect(0, 0, 10, 6));
}

TEST(RulerMeasurement, NumbersLabelsAndCopiedText) {
  struct NumberCase { double value; const char* text; };
  const NumberCase numbers[] = {{3.0, "3"}, {0.996, "1"}, {2.10, "2.1"}, {12.5, "12.5"}, {12.345, "12.35"},
                                {0.004, "0"}, {-1.25, "-1.25"}};
  for (const auto& c : numbers) EXPECT_EQ(RulerMeasurement::number(c.value), c.text) << c.value;

  EXPECT_EQ(RulerMeasurement(200, 100, 1).label(), "200 \u00D7 100 px");
  EXPECT_EQ(RulerMeasurement(200, 100, 2).label(), "100 \u00D7 50 logical px  200 \u00D7 100 px");
  EXPECT_EQ(RulerMeasurement(3, 3, 2).label(), "1.5 \u00D7 1.5 logical px  3 \u00D7 3 px");
  EXPECT_EQ(RulerMeasurement(3, 3, 2).copyText(MeasureUnit::points), "1.5 \u00D7 1.5");
  EXPECT_EQ(RulerMeasurement(3, 3, 2).copyText(MeasureUnit::pixels), "3 \u00D7 3");
  // Scales below 1 are replaced by 1, which also keeps zero and negative values out of the
  // division.
  for (double scale : {0.5, 0.0, -2.0}) EXPECT_EQ(RulerMeasurement(7, 7, scale).scale, 1) << scale;
  EXPECT_EQ(RulerMeasurement(RulerSpans{1, 2, 3, 4}, 2), RulerMeasurement(4, 8, 2));
}

TEST(RulerGeometry, PointerToPixelAndBack) {
  const Size image{100, 50};
  struct Case { Point at; PixelPoint pixel; };
  // The point is multiplied by the scale, rounded down and then limited to the last pixel: 10.7 *
  // 2 = 21.4 gives 21, and 500 gives 99.
  const Case cases[] = {{{10.7, 3.2}, {21, 6}}, {{500, 500}, {99, 49}}, {{-3, -0.1}, {0, 0}}, {{49.99, 0}, {99, 0}}};
  for (const auto& c : cases) EXPECT_EQ(RulerGeometry::pixel(c.at, 2, image), c.pixel) << c.at.x;
  EXPECT_EQ(RulerGeometry::pixel({3, 3}, 1, {10.9, 0.5}), (PixelPoint{3, 0}));
  // A negative width is turned round before scaling: x runs from 10 to 20, which at scale 2
  // becomes 5 with width 5.
  EXPECT_EQ(RulerGeometry::localRect({20, 40, -10, 6}, 2), Rect(5, 20, 5, 3));
}

TEST(RulerGeometry, LocatesTheDisplayAndItsPixel) {
  const DisplayInfo primary{1, {0, 0, 100, 50}, 2};
  const DisplayInfo side{2, {100, 10, 50, 40}, 1};
  struct Case { Point global; std::uint32_t display; PixelPoint pixel; };
  // Rows count down from the display's own top edge. For the second case that edge is 10 + 40 =
  // 50, so y 45 is row 5; x is 120 - 100 = 20. The top edge itself still belongs to the display.
  const Case cases[] = {
      {{10, 40}, 1, {20, 20}},     // y grows upward: 10 points below the top
      {{120, 45}, 2, {20, 5}},
      {{99.9, 0.1}, 1, {199, 99}},
      {{0, 50}, 1, {0, 0}},
  };
  for (const auto& c : cases) {
    auto located = RulerGeometry::locate(c.global, {primary, side});
    ASSERT_TRUE(located) << c.global.x;
    EXPECT_EQ(located->display.id, c.display) << c.global.x;
    EXPECT_EQ(located->pixel, c.pixel) << c.global.x;
  }
  EXPECT_FALSE(RulerGeometry::locate({1, 1}, {}));
}

TEST(RulerGeometry, DragBoxes) {
  struct Case { Point from; Point to; bool lock; double scale; Rect box; };
  // Corners are scaled, rounded and limited before the box is formed, so a drag up or left still
  // gives a positive size. They may reach 50, one more than the last pixel index, because they
  // mark edges. The lock flattens the shorter direction to 0.
  const Case cases[] = {
      {{0, 0}, {10, 10}, true, 1, {0, 0, 10, 0}},    // a tie locks horizontally
      {{0, 0}, {3, 10}, true, 1, {0, 0, 0, 10}},
      {{5, 5}, {1.25, 2.25}, false, 2, {3, 5, 7, 5}},  // 2.5 and 4.5 round away from zero
      {{10, 10}, {-10, 90}, false, 1, {0, 10, 10, 40}},  // limited to the image, full width allowed
      {{40, 0}, {60, 0}, false, 1, {40, 0, 10, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RulerGeometry::dragBox(c.from, c.to, c.lock, c.scale, {50, 50}), c.box) << c.to.x << "," << c.to.y;
}

TEST(PixelRulerSession, HoverPressDragRelease) {
  PixelRulerSession session(2, {100, 100});
  session.dragged({5, 5}, false);  // no press yet
  EXPECT_FALSE(session.box);
  session.hovered({1, 1, 0, 0});
  EXPECT_EQ(session.lastMeasurement(), RulerMeasurement(3, 1, 2));

  session.pressed({10, 10});
  // Without a drag no box is made, so the measurement is still the hovered one: 1 + 1 + 1 = 3 by
  // 1.
  session.released();  // a click leaves no box
  EXPECT_FALSE(session.box);
  EXPECT_EQ(session.lastMeasurement(), RulerMeasurement(3, 1, 2));

  session.pressed({10, 10});
  session.dragged({20, 14}, false);
  EXPECT_EQ(session.box, Rect(20, 20, 20, 8));
  // The box is worked out again from the press point, so changing the lock takes effect without
  // the pointer moving.
  session.dragged({20, 14}, true);  // the lock key pressed mid-drag
  EXPECT_EQ(session.box, Rect(20, 20, 20, 0));
  EXPECT_TRUE(session.isDragging);
  session.released();
  EXPECT_FALSE(session.isDragging);
  EXPECT_FALSE(session.dragStart);
  EXPECT_EQ(session.lastMeasurement(), RulerMeasurement(20, 0, 2));  // a thin line stays
  // Releasing clears dragStart but keeps the box, so a late drag event must not alter the finished
  // measurement.
  session.dragged({50, 50}, false);  // after release: ignored
  EXPECT_EQ(session.box, Rect(20, 20, 20, 0));
}

}  // namespace
}  // namespace pictrove
