#include <gtest/gtest.h>

#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/WindowHitTest.h"

namespace pictrove {
namespace {

using namespace CaptureGeometry;

// Primary at the origin; others left of, above and below it with negative
// origins and other scales.
const DisplayInfo primary{1, {0, 0, 1440, 900}, 2};
const DisplayInfo leftOf{2, {-1920, -180, 1920, 1080}, 1};
const DisplayInfo above{3, {200, 900, 2560, 1440}, 1.5};
const DisplayInfo below{4, {0, -1200, 1600, 1200}, 1.25};
const std::vector<DisplayInfo> layout{primary, leftOf, above, below};
constexpr double primaryHeight = 900;

TEST(CaptureGeometry, ConvertsExactlyBetweenSpacesOnEveryDisplay) {
  struct Case {
    DisplayInfo display;
    Rect globalRect;  // of the display-local rectangle (10, 20, 100, 50)
    Rect quartzRect;
    Rect pixels;
  };
  const Case cases[] = {
      {primary, {10, 830, 100, 50}, {10, 20, 100, 50}, {20, 40, 200, 100}},
      {leftOf, {-1910, 830, 100, 50}, {-1910, 20, 100, 50}, {10, 20, 100, 50}},
      {above, {210, 2270, 100, 50}, {210, -1420, 100, 50}, {15, 30, 150, 75}},
      {below, {10, -70, 100, 50}, {10, 920, 100, 50}, {12, 25, 126, 63}},
  };
  const Rect localRect{10, 20, 100, 50};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display.id);
    Rect g = global(localRect, c.display);
    EXPECT_EQ(g, c.globalRect);
    EXPECT_EQ(flip(g, primaryHeight), c.quartzRect);
    EXPECT_EQ(flip(c.quartzRect, primaryHeight), g);
    EXPECT_EQ(local(c.quartzRect, c.display, primaryHeight), localRect);
    // The rectangle's top-left corner in global points comes back as its local origin.
    EXPECT_EQ(local(Point{g.minX(), g.maxY()}, c.display), localRect.origin);
    EXPECT_EQ(flip(flip(Point{g.minX(), g.maxY()}, primaryHeight), primaryHeight), (Point{g.minX(), g.maxY()}));
    EXPECT_EQ(pixelRect(localRect, c.display.scale, c.display.pixelSize()), c.pixels);
    EXPECT_EQ(display(g.center(), layout), c.display);
  }
  EXPECT_EQ(below.pixelSize(), (Size{2000, 1500}));
  EXPECT_EQ(above.localBounds(), (Rect{0, 0, 2560, 1440}));
}

TEST(CaptureGeometry, FindsTheDisplayUnderAPointOrTheNearest) {
  struct Case {
    Point point;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {{0, 450}, 1},       // shared vertical edge: the display on the right
      {{-1, 450}, 2},
      {{300, 900}, 1},     // top edge of the primary, bottom edge of the one above
      {{300, 900.5}, 3},
      {{100, 0}, 4},       // bottom edge of the primary is the top edge of the one below
      {{-5000, 0}, 2},     // outside everything: nearest
      {{2000, -1300}, 4},  // below and right of a display: measured to its corner
  };
  for (const auto& c : cases) EXPECT_EQ(display(c.point, layout)->id, c.expected) << c.point.x << "," << c.point.y;
  EXPECT_FALSE(display({0, 0}, {}));
  // Equally near two displays: the earlier one in the list.
  std::vector<DisplayInfo> apart{{7, {0, 0, 100, 100}, 1}, {8, {300, 0, 100, 100}, 1}};
  EXPECT_EQ(display({200, 50}, apart)->id, 7u);
  std::reverse(apart.begin(), apart.end());
  EXPECT_EQ(display({200, 50}, apart)->id, 8u);
}

TEST(CaptureGeometry, ShapesDragsMovesAndPixelRectangles) {
  const Rect bounds{0, 0, 1000, 1000};
  struct Drag {
    Point from, to;
    bool square;
    Rect expected;
  };
  const Drag drags[] = {
      {{100, 100}, {130, 110}, true, {100, 100, 30, 30}},
      {{100, 100}, {60, 150}, true, {50, 100, 50, 50}},
      {{990, 500}, {1200, 600}, true, {990, 500, 10, 10}},
      {{100, 100}, {100, 100}, true, {100, 100, 0, 0}},
      {{130, 150}, {100, 100}, false, {100, 100, 30, 50}},
      {{-50, 2000}, {10, 900}, false, {0, 900, 10, 100}},
  };
  for (const auto& d : drags) EXPECT_EQ(selection(d.from, d.to, d.square, bounds), d.expected) << d.to.x;

  EXPECT_EQ(moved({980, 10, 50, 50}, 30, 0, bounds), (Rect{950, 10, 50, 50}));
  EXPECT_EQ(moved({0, 0, 1200, 50}, 0, -20, bounds), (Rect{-200, 0, 1200, 50}));
  EXPECT_EQ(moved({10, 10, 50, 50}, -30, -30, bounds), (Rect{0, 0, 50, 50}));

  const Size image{3000, 2000};
  EXPECT_EQ(pixelRect({10, 10, 5, 5}, 2, image), (Rect{20, 20, 10, 10}));
  EXPECT_EQ(pixelRect({10.2, 0, 5, 5}, 2, image), (Rect{20, 0, 11, 10}));
  EXPECT_EQ(pixelRect({10.0004, 0, 5, 5}, 1, image), (Rect{10, 0, 5, 5}));
  EXPECT_EQ(pixelRect({1490, 990, 100, 100}, 2, image), (Rect{2980, 1980, 20, 20}));
  EXPECT_FALSE(pixelRect({2000, 0, 5, 5}, 2, image));

  EXPECT_TRUE(isUsable({0, 0, 4, 4}));
  EXPECT_FALSE(isUsable({0, 0, 3.99, 100}));
  EXPECT_TRUE(isUsable({10, 10, -4, -4}));
}

TEST(CaptureGeometry, PlacesLoupesAndLabels) {
  EXPECT_EQ(dimensionLabel({0, 0, 100.25, 50}, 2), "201 \u00D7 100");
  EXPECT_EQ(dimensionLabel({0, 0, 1280, 720}, 1), "1280 \u00D7 720");

  const Size image{3000, 2000};
  EXPECT_EQ(magnifierSource({1, 1}, 2, image, 7), (Rect{0, 0, 15, 15}));
  EXPECT_EQ(magnifierSource({100, 100}, 2, image, 7), (Rect{193, 193, 15, 15}));
  EXPECT_EQ(magnifierSource({1499.9, 999.9}, 2, image, 7), (Rect{2985, 1985, 15, 15}));
  EXPECT_EQ(magnifierSource({3, 500}, 1, {10, 2000}, 7), (Rect{0, 493, 10, 15}));

  const Rect bounds{0, 0, 1000, 800};
  const Size loupe{120, 120};
  EXPECT_EQ(magnifierFrame({100, 100}, loupe, 20, bounds), (Rect{120, 120, 120, 120}));
  EXPECT_EQ(magnifierFrame({950, 750}, loupe, 20, bounds), (Rect{810, 610, 120, 120}));
  // Flipped left, still too little room: held at the left edge.
  EXPECT_EQ(magnifierFrame({100, 100}, loupe, 20, {0, 0, 200, 800}), (Rect{0, 120, 120, 120}));

  const Size label{80, 20};
  EXPECT_EQ(labelOrigin({100, 100, 200, 100}, label, 6, bounds), (Point{100, 206}));
  // Touching the bottom: inside the selection.
  EXPECT_EQ(labelOrigin({100, 600, 200, 200}, label, 6, bounds), (Point{100, 774}));
  EXPECT_EQ(labelOrigin({950, 100, 40, 40}, label, 6, bounds), (Point{920, 146}));
  EXPECT_EQ(labelOrigin({-50, 100, 40, 40}, label, 6, bounds), (Point{0, 146}));
  EXPECT_EQ(labelOrigin({10, 0, 50, 800}, {1200, 20}, 6, bounds), (Point{0, 774}));
  EXPECT_EQ(labelOrigin({10, 0, 50, 10}, label, 6, {0, 0, 1000, 20}), (Point{10, 0}));
}

TEST(WindowHitTest, PicksOnlyOrdinaryVisibleForeignWindows) {
  constexpr std::int32_t own = 100;
  auto window = [](std::uint32_t id, Rect frame, int layer = 0, std::int32_t pid = 7, double alpha = 1) {
    return WindowCandidate{id, frame, layer, pid, "App", "Title", alpha};
  };
  const std::vector<WindowCandidate> windows{
      window(1, {0, 0, 500, 30}, 25),              // status layer in front
      window(2, {0, 0, 300, 300}, 0, own),         // our own overlay
      window(3, {0, 0, 200, 200}, 0, 7, 0.01),     // transparent
      window(4, {0, 0, 39.9, 400}),                // too narrow
      window(5, {50, 50, 40, 40}, 0, 7, 0.011),
      window(6, {0, 0, 400, 400}),
  };
  std::vector<std::uint32_t> ids;
  for (const auto& w : WindowHitTest::pickable(windows, own)) ids.push_back(w.id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{5, 6}));

  struct Case {
    Point point;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {{10, 10}, 6},    // behind the status item, our overlay and the transparent window
      {{50, 50}, 5},    // left and top edges are inside
      {{90, 60}, 6},    // right edge is outside
      {{60, 90}, 6},    // bottom edge is outside
      {{400, 10}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto hit = WindowHitTest::topmost(c.point, windows, own);
    EXPECT_EQ(hit ? std::optional(hit->id) : std::nullopt, c.expected) << c.point.x << "," << c.point.y;
  }
  EXPECT_TRUE(WindowHitTest::pickable({}, own).empty());
  EXPECT_FALSE(WindowHitTest::topmost({0, 0}, {}, own));
}

}  // namespace
}  // namespace pictrove
