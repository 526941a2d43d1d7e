/*
 * Checks the geometry that ties a layout of outputs to displays, to a still of the whole layout
 * and to the stream of a single output. Output rectangles have y running down and may start left
 * of zero, while display frames have y running up from the primary's bottom-left. A display made
 * by `displays` is handed to `part` to find its pixels in a still; a recorded area goes through
 * `holding`, whose index picks the output given to `pixelsIn`.
 */
#include <gtest/gtest.h>

#include "Platform/Wayland/OutputLayout.h"

namespace pictrove {
namespace {

// Each output's display and its part of a still of the whole layout.
TEST(OutputLayout, DisplaysAndTheirPartsOfAStillOfEveryOutput) {
  struct Expected {
    Rect frame;   // global points, y up from the primary's bottom-left
    QRect pixels;  // in the still
    double scale;
  };
  // In the stacked row the second output ends at y 600 + 768 = 1368 and the primary at 600, so the
  // second frame starts at 600 - 1368 = -768. In the last row the layout is 1500 by 500 points
  // from x -500 and the still 3000 by 1000, a factor of 2, so eDP-1 begins at pixel (0 + 500) * 2
  // = 1000.
  struct Case {
    const char* name;
    std::vector<Output> outputs;
    std::size_t primary;
    QSize still;
    std::vector<Expected> expected;  // in the order of `outputs`
  } cases[] = {
      {"one output", {{"Meta-0", QRect(0, 0, 1280, 720), 1}}, 0, {1280, 720}, {{Rect(0, 0, 1280, 720), QRect(0, 0, 1280, 720), 1}}},
      {"two side by side, the second primary",
       {{"Meta-0", QRect(0, 0, 1280, 720), 1}, {"Meta-1", QRect(1280, 0, 1280, 720), 1}},
       1,
       {2560, 720},
       {{Rect(-1280, 0, 1280, 720), QRect(0, 0, 1280, 720), 1}, {Rect(0, 0, 1280, 720), QRect(1280, 0, 1280, 720), 1}}},
      {"stacked, of different heights",
       {{"HDMI-1", QRect(0, 0, 800, 600), 1}, {"DP-2", QRect(0, 600, 1024, 768), 1}},
       0,
       {1024, 1368},
       {{Rect(0, 0, 800, 600), QRect(0, 0, 800, 600), 1}, {Rect(0, -768, 1024, 768), QRect(0, 600, 1024, 768), 1}}},
      {"a layout that starts left of zero, drawn at twice its size",
       {{"eDP-1", QRect(0, 0, 1000, 500), 2}, {"HDMI-1", QRect(-500, 0, 500, 400), 2}},
       0,
       {3000, 1000},
       {{Rect(0, 0, 1000, 500), QRect(1000, 0, 2000, 1000), 2}, {Rect(-500, 100, 500, 400), QRect(0, 0, 1000, 800), 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DisplayInfo> displays = OutputLayout::displays(c.outputs, c.primary);
    ASSERT_EQ(displays.size(), c.outputs.size());
    // The primary comes first.
    EXPECT_EQ(displays.front().frame.origin, (Point{0, 0}));
    for (std::size_t i = 0; i < c.outputs.size(); ++i) {
      // Matched by frame, because the primary is moved to the front and the displays need not
      // follow the order of the outputs.
      auto d = std::find_if(displays.begin(), displays.end(),
                            [&](const DisplayInfo& x) { return x.frame == c.expected[i].frame; });
      ASSERT_NE(d, displays.end()) << c.outputs[i].name;
      EXPECT_EQ(d->scale, c.outputs[i].scale);
      auto part = OutputLayout::part(c.outputs, *d, c.still);
      ASSERT_TRUE(part) << c.outputs[i].name;
      EXPECT_EQ(part->pixels, c.expected[i].pixels) << c.outputs[i].name;
      EXPECT_EQ(part->scale, c.expected[i].scale);
    }
    EXPECT_EQ(OutputLayout::primaryRect(c.outputs, c.primary), c.outputs[c.primary].geometry);
  }
}

TEST(OutputLayout, IdsStayWithTheConnectorAndUnknownDisplaysHaveNoPart) {
  std::vector<Output> before{{"Meta-0", QRect(0, 0, 100, 100), 1}, {"Meta-1", QRect(100, 0, 100, 100), 1}};
  std::vector<Output> after{{"Meta-1", QRect(0, 0, 100, 100), 1}};
  // Meta-0 is the primary here, so index 1 is Meta-1. In `after` the same connector has moved and
  // become the primary, yet must keep this id.
  std::uint32_t id = OutputLayout::displays(before, 0)[1].id;
  EXPECT_EQ(OutputLayout::displays(after, 0)[0].id, id);
  EXPECT_NE(OutputLayout::displays(before, 0)[0].id, id);
  DisplayInfo gone = OutputLayout::displays(before, 0)[0];
  EXPECT_FALSE(OutputLayout::part(after, gone, {100, 100}));
  // Even a display that is in the layout has no part in a still without a size.
  EXPECT_FALSE(OutputLayout::part(before, gone, {}));
}

// A recorded rectangle goes to the output showing its middle, and is cut
// out of that output's own stream at the stream's scale.
TEST(OutputLayout, ARecordedRectangleIsCutFromTheStreamOfTheOutputHoldingIt) {
  const std::vector<Output> outputs{{"Meta-0", QRect(0, 0, 1280, 720), 1}, {"Meta-1", QRect(1280, 0, 1280, 720), 1},
                                    {"eDP-1", QRect(0, 720, 1000, 500), 1.5}};
  // The area over both runs from x 1200 to 1600 with its middle at 1400, on Meta-1; what lies left
  // of 1280 is cut off, leaving 320 pixels. The area on eDP-1 starts (100, 100) from that output's
  // corner, and 1500 stream pixels for 1000 points put it at (150, 150).
  struct Case {
    const char* name;
    QRect area;
    std::optional<std::size_t> output;
    QSize stream;
    QRect pixels;
  } cases[] = {
      {"a whole output", QRect(0, 0, 1280, 720), 0, {1280, 720}, QRect(0, 0, 1280, 720)},
      {"an area of the second", QRect(1380, 120, 320, 220), 1, {1280, 720}, QRect(100, 120, 320, 220)},
      {"an area over both, mostly on the second", QRect(1200, 10, 400, 100), 1, {1280, 720}, QRect(0, 10, 320, 100)},
      {"a scaled output's stream", QRect(100, 820, 200, 100), 2, {1500, 750}, QRect(150, 150, 300, 150)},
      {"off every output", QRect(3000, 3000, 10, 10), std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OutputLayout::holding(outputs, c.area), c.output);
    if (c.output) {
      EXPECT_EQ(OutputLayout::pixelsIn(outputs[*c.output], c.area, c.stream), c.pixels);
    }
  }
  EXPECT_TRUE(OutputLayout::pixelsIn(outputs[0], QRect(0, 0, 10, 10), {}).isEmpty());
}

}  // namespace
}  // namespace pictrove
