/*
 * Checks where quick-access cards stack in a screen corner, how far a card lies from that corner,
 * and how large its thumbnail is. The stacking and inset functions are tested against each other:
 * frames produces rectangles in global points with y growing upwards, and insetFromCorner must
 * turn them back into evenly spaced distances from the chosen corner.
 */
#include <gtest/gtest.h>

#include "Core/QuickAccess/QuickAccessLayout.h"

namespace pictrove {
namespace {

using QuickAccessLayout::frames;

// Reduces the rectangles to their origins to keep the tables short, which is why the test checks
// the card sizes separately.
std::vector<Point> origins(const std::vector<Rect>& rects) {
  std::vector<Point> out;
  for (const auto& r : rects) out.push_back(r.origin);
  return out;
}

TEST(QuickAccessLayout, StacksCardsFromEveryCorner) {
  const Size card{220, 148};
  const Rect screen{0, 0, 1440, 875};
  const Rect leftDisplay{-1920, -200, 1920, 1080};  // global points of a display left of and below the primary
  struct Case {
    const char* name;
    int count;
    Rect area;
    ScreenCorner corner;
    std::vector<Point> expected;
  };
  // With a margin of 16 and a gap of 12, cards are 148 + 12 = 160 apart. At the right, x = 1440 -
  // 16 - 220 = 1204, and from the top the first y is 875 - 16 - 148 = 711. A sixth card from the
  // bottom would reach 816 + 148 = 964, past 875, so only five are returned. A width of 235 is one
  // short of card plus margin, 236, and gives none.
  const Case cases[] = {
      {"bottom right", 3, screen, ScreenCorner::bottomRight, {{1204, 16}, {1204, 176}, {1204, 336}}},
      {"bottom left", 2, screen, ScreenCorner::bottomLeft, {{16, 16}, {16, 176}}},
      {"top right", 3, screen, ScreenCorner::topRight, {{1204, 711}, {1204, 551}, {1204, 391}}},
      {"top left", 2, screen, ScreenCorner::topLeft, {{16, 711}, {16, 551}}},
      {"negative origin, top left", 2, leftDisplay, ScreenCorner::topLeft, {{-1904, 716}, {-1904, 556}}},
      {"negative origin, bottom right", 1, leftDisplay, ScreenCorner::bottomRight, {{-236, -184}}},
      {"eight asked, five fit", 8, screen, ScreenCorner::bottomRight,
       {{1204, 16}, {1204, 176}, {1204, 336}, {1204, 496}, {1204, 656}}},
      {"eight asked from the top, five fit", 8, screen, ScreenCorner::topLeft,
       {{16, 711}, {16, 551}, {16, 391}, {16, 231}, {16, 71}}},
      {"area narrower than a card and its margin", 3, {0, 0, 235, 400}, ScreenCorner::bottomLeft, {}},
      {"no cards", 0, screen, ScreenCorner::bottomRight, {}},
      {"negative count", -1, screen, ScreenCorner::bottomRight, {}},
  };
  for (const auto& c : cases) {
    auto result = frames(c.count, c.area, c.corner, card, 16, 12);
    EXPECT_EQ(origins(result), c.expected) << c.name;
    for (const auto& r : result) EXPECT_EQ(r.size, card) << c.name;
  }
}

// Six cards reach past the middle of a 1920 × 1080 screen: each still
// measures from the edges of the stack's corner, never from the nearer edge,
// so a desktop whose panel takes part of the screen moves every card of the
// stack alike and none overlaps the next.
TEST(QuickAccessLayout, EveryCardOfAStackMeasuresFromItsCorner) {
  const Rect screen{0, 0, 1920, 1080};
  for (ScreenCorner corner : {ScreenCorner::bottomRight, ScreenCorner::bottomLeft, ScreenCorner::topRight,
                              ScreenCorner::topLeft}) {
    SCOPED_TRACE(std::string(title(corner)));
    std::vector<Rect> stack = frames(6, screen, corner, {220, 148}, 16, 12);
    // Has to stop here on a shorter stack, because the loop runs over the cards returned and would
    // pass without checking the missing ones.
    ASSERT_EQ(stack.size(), 6u);
    // The horizontal inset stays 16 while the vertical one grows by 160 a card, up to 816 for the
    // sixth, well past the middle at 540.
    for (std::size_t i = 0; i < stack.size(); ++i)
      EXPECT_EQ(QuickAccessLayout::insetFromCorner(stack[i], screen, corner),
                (QuickAccessLayout::CornerInset{16, 16 + 160.0 * double(i)}))
          << i;
  }
  // Off the origin, and a frame by itself.
  EXPECT_EQ(QuickAccessLayout::insetFromCorner({-1700, 900, 300, 58}, {-1920, -200, 1920, 1200},
                                               ScreenCorner::topRight),
            (QuickAccessLayout::CornerInset{1400, 42}));
}

TEST(QuickAccessLayout, SizesThumbnailsByAspect) {
  struct Case {
    Size image;
    double maxSide, minSide;
    Size expected;
  };
  // The longer side takes maxSide, and the shorter follows the aspect but not below minSide: 1080
  // × 200 / 1920 = 112.5 rounds to 113, while 1000 × 10 would give 2 and is raised to 40. Without
  // a usable aspect the height is 0.6 of the width, and that path skips rounding, so 201 gives
  // 120.6.
  const Case cases[] = {
      {{1000, 10}, 200, 40, {200, 40}},
      {{0, 0}, 200, 40, {200, 120}},
      {{0, 500}, 201, 40, {201, 120.6}},  // unrounded
      {{1920, 1080}, 200, 40, {200, 113}},
      {{1080, 1920}, 200, 40, {113, 200}},
      {{500, 500}, 200, 40, {200, 200}},
      {{3, 1000}, 200, 40, {40, 200}},
  };
  for (const auto& c : cases) {
    Size s = QuickAccessLayout::thumbnailSize(c.image, c.maxSide, c.minSide);
    EXPECT_DOUBLE_EQ(s.width, c.expected.width) << c.image.width << "x" << c.image.height;
    EXPECT_DOUBLE_EQ(s.height, c.expected.height) << c.image.width << "x" << c.image.height;
  }
}

}  // namespace
}  // namespace pictrove
