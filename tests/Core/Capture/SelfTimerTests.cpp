#include <gtest/gtest.h>

#include "Core/Capture/CapturedText.h"
#include "Core/Capture/SelfTimer.h"

namespace pictrove {
namespace {

TEST(SelfTimer, CyclesTitlesAndCountsDown) {
  struct Case {
    std::int64_t seconds;
    int next;
    const char* title;
    std::vector<int> ticks;
  };
  const Case cases[] = {
      {0, 3, "Off", {}},
      {3, 5, "3 s", {3, 2, 1}},
      {5, 10, "5 s", {5, 4, 3, 2, 1}},
      {10, 0, "10 s", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {4, 3, "4 s", {4, 3, 2, 1}},
      {-2, 3, "-2 s", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SelfTimer::next(c.seconds), c.next) << c.seconds;
    EXPECT_EQ(SelfTimer::title(c.seconds), c.title) << c.seconds;
    EXPECT_EQ(SelfTimer::ticks(static_cast<int>(c.seconds)), c.ticks) << c.seconds;
  }
  EXPECT_EQ(SelfTimer::seconds(ActionID("captureAreaIn3")), 3);
  EXPECT_EQ(SelfTimer::seconds(ActionID("captureAreaIn10")), 10);
  EXPECT_EQ(SelfTimer::seconds(ActionID("captureArea")), std::nullopt);
  EXPECT_EQ(SelfTimer::seconds(ActionID("captureareain5")), std::nullopt);
}

TEST(SelfTimer, KeepsTheCountdownBadgeOnTheVisibleFrame) {
  const Rect visible{0, 40, 1440, 835};  // global, y up; the Dock below
  const Size badge{80, 80};
  struct Case {
    const char* name;
    Point pointer;
    Rect visibleFrame;
    Point expected;
  };
  const Case cases[] = {
      {"right of and below the pointer", {500, 500}, visible, {520, 400}},
      {"near the right and bottom edges: left and above", {1400, 60}, visible, {1300, 80}},
      {"above, but held under the top edge", {1400, 860}, {0, 800, 1440, 75}, {1300, 800}},
      {"badge larger than the frame starts at its min edges", {50, 50}, {0, 0, 60, 60}, {0, 0}},
  };
  for (const auto& c : cases) {
    Rect frame = SelfTimer::countdownFrame(c.pointer, badge, c.visibleFrame, 20);
    EXPECT_EQ(frame.origin, c.expected) << c.name;
    EXPECT_EQ(frame.size, badge) << c.name;
  }
}

TEST(CapturedText, CollapsesLinesAndPreviewsWholeWords) {
  using CapturedText::Outcome;
  struct Case {
    const char* page;
    int length;
    Outcome expected;
  };
  const Case cases[] = {
      {"  Hello \t  world   \n\nBye", 40, Outcome::copied("Hello world\nBye", "Hello world Bye")},
      {"   \n \t \n", 40, Outcome::noText()},
      {"", 40, Outcome::noText()},
      {"Hello wonderful world", 10, Outcome::copied("Hello wonderful world", "Hello\u2026")},
      {"Hello wonderful world", 15, Outcome::copied("Hello wonderful world", "Hello wonderful\u2026")},
      {"Pneumonoultramicroscopic", 10, Outcome::copied("Pneumonoultramicroscopic", "Pneumonoul\u2026")},
      {"Hello", 5, Outcome::copied("Hello", "Hello")},
      {"line one\r\nline two", 40, Outcome::copied("line one\nline two", "line one line two")},
      {"caf\u00E9 cre\u0300me", 10, Outcome::copied("caf\u00E9 cre\u0300me", "caf\u00E9 cre\u0300me")},
      {"caf\u00E9 cre\u0300me br\u00FBl\u00E9e", 9, Outcome::copied("caf\u00E9 cre\u0300me br\u00FBl\u00E9e",
                                                                     "caf\u00E9\u2026")},
  };
  for (const auto& c : cases) EXPECT_EQ(CapturedText::outcome(c.page, c.length), c.expected) << c.page;
  EXPECT_EQ(CapturedText::note(Outcome::copied("Hello world", "Hello world")), "Copied \u201CHello world\u201D");
  // What is copied is the text as it is; what the toast shows of it hides its secrets.
  const Outcome secret = CapturedText::outcome("token ghp_R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k done", 40);
  EXPECT_EQ(secret.text, "token ghp_R8xK2mQ9vL4tZ7nB1cW5yH3jF6dS0aP2eG8k done");
  EXPECT_EQ(secret.preview, "token [hidden] done");
  EXPECT_EQ(CapturedText::note(Outcome::noText()), "No text found");
}

}  // namespace
}  // namespace pictrove
