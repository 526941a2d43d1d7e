#include <gtest/gtest.h>

#include "Core/Capture/ScrollSession.h"
#include "Core/Capture/ScrollingCapture.h"

namespace pictrove {
namespace {

using Decision = ScrollSession::Decision;

TEST(ScrollSession, TurnsStepsIntoHintsAndDecisions) {
  struct Case {
    const char* name;
    bool autoScrolling;
    std::vector<ScrollStep> steps;
    Decision last;
    ScrollHint hint;
    int unchanged;
  };
  const auto u = ScrollStep::unchanged();
  const Case cases[] = {
      {"by hand, still page", false, {u, u, u, u, u, u, u, u}, Decision::keepGoing, ScrollHint::start, 8},
      {"automatic: fourth still frame ends it", true, {ScrollStep::appended(30), u, u, u, u}, Decision::finish,
       ScrollHint::reachedEnd, 4},
      {"automatic: three still frames go on", true, {u, u, u}, Decision::keepGoing, ScrollHint::start, 3},
      {"new rows reset the count", true, {u, u, u, ScrollStep::appended(12), u, u, u}, Decision::keepGoing,
       ScrollHint::keepGoing, 3},
      {"no overlap resets the count and asks for slower", true, {u, u, u, ScrollStep::noOverlap()},
       Decision::keepGoing, ScrollHint::slower, 0},
      {"the height limit finishes", false, {u, ScrollStep::reachedMaximum()}, Decision::finish, ScrollHint::longest,
       1},
  };
  for (const auto& c : cases) {
    ScrollSession session{c.autoScrolling};
    Decision decision = Decision::keepGoing;
    for (const auto& step : c.steps) decision = session.record(step);
    EXPECT_EQ(decision, c.last) << c.name;
    EXPECT_EQ(session.hint, c.hint) << c.name;
    EXPECT_EQ(session.unchangedInARow, c.unchanged) << c.name;
  }
  EXPECT_EQ(text(ScrollHint::slower), "Scroll a little slower so each part overlaps the last.");
  EXPECT_EQ(text(ScrollHint::longest), "Reached the longest scrolling capture.");
}

TEST(ScrollingCapture, SizesStepsColumnsAndLabels) {
  struct Step {
    double height;
    std::int32_t step;
  };
  for (auto [height, step] : {Step{50, 40}, Step{500, 200}, Step{101.25, 41}, Step{3000, 800}, Step{0, 40}})
    EXPECT_EQ(ScrollingCapture::autoScrollStep(height), step) << height;
  struct Columns {
    double scale;
    int width, columns;
  };
  for (auto [scale, width, columns] :
       {Columns{2, 1000, 32}, Columns{2, 100, 25}, Columns{1, 3, 0}, Columns{1.5, 1000, 24}, Columns{1, 4, 1}})
    EXPECT_EQ(ScrollingCapture::ignoredRightColumns(scale, width), columns) << scale << " " << width;
  EXPECT_EQ(ScrollingCapture::heightLabel(4820), "Height 4820 px");
}

TEST(ScrollingCapture, PlacesTheControlOffTheArea) {
  const Rect visible{0, 0, 1440, 875};
  const Size control{300, 44};
  struct Case {
    const char* name;
    Rect area;
    Point expected;
  };
  const Case cases[] = {
      {"below the area", {400, 300, 600, 400}, {550, 244}},
      {"touching the bottom: above", {400, 0, 600, 400}, {550, 412}},
      {"filling the screen: inside, above its bottom edge", {0, 0, 1440, 875}, {570, 12}},
      {"near the left edge: kept on screen", {0, 300, 100, 100}, {0, 244}},
      {"near the right edge: kept on screen", {1400, 300, 40, 100}, {1140, 244}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScrollingCapture::controlOrigin(c.area, control, visible, 12), c.expected) << c.name;
  // A visible frame narrower than the control: its left edge.
  EXPECT_EQ(ScrollingCapture::controlOrigin({10, 300, 100, 100}, control, {5, 0, 200, 875}, 12), (Point{5, 244}));
}

}  // namespace
}  // namespace pictrove
