/*
 * Pins how an agent's edit and capture requests are turned into pixel sizes, crop rectangles,
 * annotation items, Beautify styles, file names and the sentences that describe them. Most tests
 * are tables: a row pairs an input with its expected result, and one loop runs the rows. Where a
 * call can refuse, an empty optional in the row marks the failing case and the loop compares the
 * thrown message instead. The messages are matched in full, so rewording one in the code means
 * changing its row here too.
 */
#include <gtest/gtest.h>

#include "Core/Agents/AgentAction.h"
#include "Core/Agents/AgentEdits.h"
#include "Core/Beautify/BeautifyGradient.h"
#include "tests/Core/Agents/ThrownMessage.h"

namespace pictrove {
namespace {

// Results are rounded to whole pixels: half of 3 is 1.5, which becomes 2. A single given side sets
// the other by proportion, so width 800 on 1440 by 900 gives 900 * 800 / 1440 = 500, while two
// given sides are taken as they are, even if they distort the image. The range check runs on the
// rounded result: 10 * 0.01 is 0.1, reported as 0. An empty image is reported before missing
// options, as the 0 by 0 row without any options shows.
TEST(AgentEdits, PixelSizes) {
  struct Case {
    AgentResize resize;
    Size current;
    // Empty when the call must throw; error is compared only then.
    std::optional<Size> expected;
    std::string error;
  };
  const Case cases[] = {
      {AgentResize::scale(0.5), {3, 3}, Size{2, 2}, ""},
      {AgentResize::size(800, std::nullopt), {1440, 900}, Size{800, 500}, ""},
      {AgentResize::size(std::nullopt, 450), {1440, 900}, Size{720, 450}, ""},
      {AgentResize::size(10, 20), {1440, 900}, Size{10, 20}, ""},
      {AgentResize::scale(8), {4000, 3000}, std::nullopt,
       "The new size would be 32000 \u00D7 24000 pixels; keep each side from 1 to 16384."},
      {AgentResize::scale(0.01), {10, 10}, std::nullopt,
       "The new size would be 0 \u00D7 0 pixels; keep each side from 1 to 16384."},
      {AgentResize::scale(2), {0, 0}, std::nullopt, "The image is empty."},
      {AgentResize::size(std::nullopt, std::nullopt), {0, 0}, std::nullopt, "The image is empty."},
      {AgentResize::size(std::nullopt, std::nullopt), {5, 5}, std::nullopt,
       "edit resize needs --width, --height or --scale."},
  };
  for (const auto& c : cases) {
    if (c.expected)
      EXPECT_EQ(AgentEdits::pixelSize(c.resize, c.current), *c.expected);
    else
      EXPECT_EQ(thrownMessage([&] { AgentEdits::pixelSize(c.resize, c.current); }), c.error);
  }
}

// The rectangle's edges are rounded, not its width and height. In the second row the left edge
// 10.4 becomes 10 and the right edge 110.6 becomes 111, so the width is 101 rather than 100.
// Negative sizes are turned round first: 100 with -50 spans 50 to 100. The result is clipped to
// the image, and a crop that then covers all of it, or none of it, is refused. A sliver from 5 to
// 5.3 rounds to no width and counts as outside.
TEST(AgentEdits, CropRects) {
  struct Case {
    Rect rect;
    std::optional<Rect> crop;
    std::string error;
  };
  const Case cases[] = {
      {{-10, -10, 110, 110}, Rect{0, 0, 100, 100}, ""},
      {{10.4, 20.5, 100.2, 50}, Rect{10, 21, 101, 50}, ""},
      {{100, 100, -50, -50}, Rect{50, 50, 50, 50}, ""},
      {{0, 0, 1440, 900}, std::nullopt, "That crop keeps the whole 1440 \u00D7 900 image."},
      {{-5, -5, 2000, 2000}, std::nullopt, "That crop keeps the whole 1440 \u00D7 900 image."},
      {{2000, 2000, 10, 10}, std::nullopt, "That crop is outside the 1440 \u00D7 900 image."},
      {{5, 5, 0.3, 0.3}, std::nullopt, "That crop is outside the 1440 \u00D7 900 image."},
  };
  for (const auto& c : cases) {
    if (c.crop)
      EXPECT_EQ(AgentEdits::cropRect(c.rect, {1440, 900}), *c.crop) << c.rect.origin.x;
    else
      EXPECT_EQ(thrownMessage([&] { AgentEdits::cropRect(c.rect, {1440, 900}); }), c.error) << c.rect.origin.x;
  }
}

TEST(AgentEdits, MarksBecomeItemsOfOneColour) {
  auto items = AgentEdits::annotationItems({AgentMark::arrow({1, 2}, {3, 4}), AgentMark::box({5, 6, 7, 8}),
                                            AgentMark::text({9, 10}, "Hi"), AgentMark::step({11, 12})},
                                           AnnotationColor::green);
  // Stops the test here on a wrong count, since the lines below index up to items[3].
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].shape, AnnotationShape(ArrowShape{{1, 2}, {3, 4}}));
  EXPECT_EQ(items[1].shape, AnnotationShape(RectangleShape{{5, 6, 7, 8}, false}));
  EXPECT_EQ(items[2].shape, AnnotationShape(TextShape{{9, 10}, "Hi", 24}));
  // A step mark carries only its position, so the counter is expected to hold 0 at this stage.
  EXPECT_EQ(items[3].shape, AnnotationShape(CounterShape{{11, 12}, 0}));
  for (const auto& item : items) EXPECT_EQ(item.style, (AnnotationStyle{AnnotationColor::green, 4}));
  // Items need distinct ids even when they come from one call.
  EXPECT_NE(items[0].id, items[1].id);
}

// The extension decides the kind whatever its case; an extension that is neither kind, or none at
// all, gives no kind.
TEST(AgentEdits, KindsNamesAndDescriptions) {
  EXPECT_EQ(AgentEdits::kind("/a/Clip.MOV"), CaptureKind::recording);
  EXPECT_EQ(AgentEdits::kind("/a/b.JPG"), CaptureKind::screenshot);
  EXPECT_EQ(AgentEdits::kind("/a/b.gif"), std::nullopt);
  EXPECT_EQ(AgentEdits::kind("/a/noextension"), std::nullopt);

  AgentBeautify options;
  options.padding = 40;
  options.cornerRadius = 12;
  // Sets other fields than the options above, so that between them the two rows show that only
  // fields that were set are mentioned, and that a missing preset reads as the default one.
  AgentBeautify full;
  full.preset = "Clean";
  full.background = BeautifyBackground::fromSpec("transparent");
  full.shadow = 1000;
  full.size = BeautifySize::fromSpec("1200w");
  struct Case {
    AgentEdit edit;
    std::string description;
    std::string baseName;
  };
  // Descriptions echo the request, not the result. The crop row rounds each number by itself, so
  // height 199.5 reads 200, although rounding the edges 20.5 and 220 as cropRect does would give
  // 199. A shadow of 1000 is likewise printed as asked. For compression a size goal hides the
  // quality: 8 with 0.3 mentions only 8.0 MB. Counts switch between singular and plural, and a
  // redaction without regions has its own wording.
  const Case cases[] = {
      {{AgentEdit::Crop{{10.4, 20.5, 300, 199.5}}}, "crop to x 10, y 21, 300 \u00D7 200 pixels", "S cropped"},
      {{AgentEdit::Annotate{{AgentMark::step({1, 1})}, AnnotationColor::blue}}, "1 mark in blue", "S annotated"},
      {{AgentEdit::Annotate{{AgentMark::step({1, 1}), AgentMark::box({0, 0, 5, 5}), AgentMark::step({2, 2})},
                            AnnotationColor::red}},
       "3 marks in red", "S annotated"},
      {{AgentEdit::Redact{}}, "hide what the finder sees", "S redacted"},
      {{AgentEdit::Redact{{{0, 0, 1, 1}}}}, "hide 1 region", "S redacted"},
      {{AgentEdit::Redact{{{0, 0, 1, 1}, {1, 1, 1, 1}}}}, "hide 2 regions", "S redacted"},
      {{AgentEdit::Resize{AgentResize::size(800, std::nullopt)}}, "resize to 800 \u00D7 auto pixels", "S resized"},
      {{AgentEdit::Resize{AgentResize::scale(0.5)}}, "resize by 0.5", "S resized"},
      {{AgentEdit::Resize{AgentResize::scale(2)}}, "resize by 2.0", "S resized"},
      {{AgentEdit::Compress{8, 0.3}}, "compress under 8.0 MB", "S compressed"},
      {{AgentEdit::Compress{std::nullopt, 0.25}}, "compress at quality 0.25", "S compressed"},
      {{AgentEdit::Compress{}}, "compress at quality 0.7", "S compressed"},
      {{AgentEdit::Beautify{options}}, "beautify with the default preset, padding 40, corners 12", "S beautified"},
      {{AgentEdit::Beautify{full}}, "beautify with preset Clean, background transparent, shadow 1000, 1200 wide",
       "S beautified"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AgentEdits::describe(c.edit), c.description);
    EXPECT_EQ(AgentEdits::editedBaseName("S", c.edit), c.baseName);
  }
}

TEST(AgentEdits, CaptureFilesCompareResolvedPaths) {
  // Stands in for link resolution, so the test needs no real files. Only the linked path changes;
  // any other is returned as it is, which leaves the comparison case-sensitive in the second
  // check.
  auto resolved = [](const std::string& p) { return p == "/link/a.png" ? std::string("/real/a.png") : p; };
  EXPECT_TRUE(AgentEdits::isCaptureFile("/link/a.png", {"/x.png", "/real/a.png"}, resolved));
  EXPECT_FALSE(AgentEdits::isCaptureFile("/real/A.png", {"/real/a.png"}, resolved));
}

// A compressed copy is written only when it is smaller than the capture; the
// answer says why not, by the size asked for when the capture already meets it.
TEST(AgentEdits, ACopyThatIsntSmallerIsNotWritten) {
  // An empty note means the copy may be written. One byte less is enough, as 31'744 against 31'745
  // shows, while equal sizes count as not smaller. A smaller copy is accepted even if the capture
  // was already under the goal, because the goal only chooses the wording of a refusal.
  struct Case {
    std::int64_t source, copy;
    // Bytes, like the two sizes; empty when no size was asked for.
    std::optional<std::int64_t> goal;
    std::optional<std::string> note;
  } cases[] = {
      {31'745, 30'000, 5'000'000, std::nullopt},
      {31'745, 31'744, std::nullopt, std::nullopt},
      {31'745, 57'147, 5'000'000, "Shot.png is already smaller than 5 MB (32 KB), so nothing was written."},
      // The goal itself, met exactly, is still met.
      {5'000'000, 5'000'000, 5'000'000, "Shot.png is already smaller than 5 MB (5 MB), so nothing was written."},
      {31'745, 31'745, std::nullopt,
       "A compressed copy of Shot.png wouldn't be smaller (32 KB against 32 KB), so nothing was written."},
      // Over the goal, yet no smaller: the goal isn't what stopped it.
      {31'745, 40'000, 10'000,
       "A compressed copy of Shot.png wouldn't be smaller (40 KB against 32 KB), so nothing was written."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AgentEdits::copyNotSmaller("Shot.png", c.source, c.copy, c.goal), c.note) << c.source << " " << c.copy;
}

// Options override the preset field by field. Out-of-range values are clamped instead of refused:
// padding 1000 becomes 400 and shadow -5 becomes 0. The background was not set, so it comes from
// the default preset.
TEST(AgentBeautify, StyleFromPresetAndOptions) {
  BeautifyPreferences preferences;
  // The code below dereferences defaultPreset() and calls back(), so an empty list must end the
  // test here.
  ASSERT_FALSE(preferences.presets.empty());
  AgentBeautify options;
  options.padding = 1000;
  options.shadow = -5;
  options.cornerRadius = 7;
  auto style = options.style(preferences);
  EXPECT_EQ(style.padding, 400);
  EXPECT_EQ(style.shadow, 0);
  EXPECT_EQ(style.cornerRadius, 7);
  EXPECT_EQ(style.background, preferences.defaultPreset()->style.background);

  // Clears the overrides above, so that the result can equal the preset's style exactly.
  options = {};
  options.preset = " " + preferences.presets.back().name + " ";
  // Together with the added spaces, this shows that names match regardless of case and surrounding
  // blanks. The inner cast is needed because toupper is undefined for negative char values.
  for (auto& c : *options.preset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(options.style(preferences), preferences.presets.back().style);

  // Without presets, the style falls back to fixed numbers and the first built-in gradient.
  BeautifyPreferences none;
  none.presets.clear();
  const auto& first = BeautifyGradient::presets().front();
  EXPECT_EQ(AgentBeautify{}.style(none),
            BeautifyStyle(64, BeautifyBackground::gradient(first.start, first.end), 12, 24, BeautifySize::original()));

  AgentBeautify social;
  social.preset = "Social";
  EXPECT_EQ(thrownMessage([&] { social.style(none); }), "There is no Beautify preset called Social. Presets: none.");
  // Builds the expected list from the live presets in their own order, so adding one doesn't break
  // the test, unless it is called Social.
  std::string names;
  for (const auto& p : preferences.presets) names += (names.empty() ? "" : ", ") + p.name;
  EXPECT_EQ(thrownMessage([&] { social.style(preferences); }),
            "There is no Beautify preset called Social. Presets: " + names + ".");
}

TEST(AgentAction, PhrasesForTheApprovalQuestion) {
  // Wraps an edit so that it applies to the most recent capture, the input most edit rows share.
  auto editLast = [](AgentEdit e) { return AgentAction{AgentAction::Edit{std::move(e), AgentEditInput::last()}}; };
  struct Case {
    AgentAction action;
    std::string request, label, target;
  };
  // A window name is shown untrimmed, and a file path is cut down to its last part. An edit's
  // target joins the input and the edit's description with a colon. Annotate without arguments
  // reads as 0 marks in red, which shows its default colour.
  const Case cases[] = {
      {{AgentAction::Shot{AgentShotTarget::area({10.4, 20.5, 300, 199.5})}}, "capture an area of the screen",
       "Target", "x 10, y 21, 300 \u00D7 200 pixels"},
      {{AgentAction::Shot{AgentShotTarget::window(" Safari ")}}, "capture a window", "Target", " Safari "},
      {{AgentAction::Shot{AgentShotTarget::screen(2)}}, "capture display 2", "Target", "Display 2"},
      {{AgentAction::SameArea{}}, "capture the same area again", "Target", "The last area"},
      {{AgentAction::SameArea{AgentCaptureLabel::after}}, "capture the same area again", "Target",
       "The last area, labelled after"},
      {{AgentAction::Record{2.5, Rect{0, 0, 10, 10}}}, "record a 2.5 second clip", "Target",
       "x 0, y 0, 10 \u00D7 10 pixels"},
      {{AgentAction::Record{10, std::nullopt}}, "record a 10 second clip", "Target", "The display with the pointer"},
      {{AgentAction::Last{true}}, "read the text of your last capture", "Capture", "Your most recent capture"},
      {{AgentAction::Last{false}}, "get your last capture", "Capture", "Your most recent capture"},
      {{AgentAction::Search{"login page"}}, "search your captures", "Search for", "\u201Clogin page\u201D"},
      {{AgentAction::Edit{{AgentEdit::Redact{}}, AgentEditInput::path("/home/me/Shot 1.png")}},
       "hide parts of a capture", "Capture", "Shot 1.png: hide what the finder sees"},
      {editLast({AgentEdit::Crop{{0, 0, 5, 5}}}), "crop a capture", "Capture",
       "Your most recent capture: crop to x 0, y 0, 5 \u00D7 5 pixels"},
      {editLast({AgentEdit::Annotate{}}), "draw on a capture", "Capture", "Your most recent capture: 0 marks in red"},
      {editLast({AgentEdit::Resize{AgentResize::scale(0.5)}}), "resize a capture", "Capture",
       "Your most recent capture: resize by 0.5"},
      {editLast({AgentEdit::Compress{}}), "compress a capture", "Capture",
       "Your most recent capture: compress at quality 0.7"},
      {editLast({AgentEdit::Beautify{}}), "beautify a capture", "Capture",
       "Your most recent capture: beautify with the default preset"},
      {{AgentAction::Pair{PairInput::labelled(AgentCaptureLabel::before), PairInput::file("/a/b/after.png"), true,
                          PairArrangement::automatic}},
       "make a before and after GIF of two captures", "Captures",
       "Before: your last capture labelled before. After: after.png."},
      {{AgentAction::Pair{PairInput::file("/x.png"), PairInput::file("/y.png"), false, PairArrangement::stacked}},
       "pair two captures as before and after", "Captures", "Before: x.png. After: y.png."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.action.request(), c.request);
    EXPECT_EQ(c.action.targetLabel(), c.label) << c.request;
    EXPECT_EQ(c.action.target(), c.target) << c.request;
  }
  EXPECT_EQ(AgentAction::secondsText(10), "10");
  // 2.25 is exact in binary, so this is a true tie, and it goes to the even digit: 2.2, not 2.3.
  EXPECT_EQ(AgentAction::secondsText(2.25), "2.2");
  // Halves round away from zero, so -0.5 gives -1. Only the first seven characters are compared,
  // which leaves the long digits of 1e30 out of the test.
  EXPECT_EQ(AgentAction::areaText({-0.5, 1e30, 2.5, 3}).substr(0, 7), "x -1, y");  // huge values still print
  // On a scaled display the numbers are logical pixels.
  EXPECT_EQ(AgentAction::areaText({10, 20, 300, 200}, 2), "x 10, y 20, 300 \u00D7 200 logical pixels");
  EXPECT_EQ(AgentAction::areaText({10, 20, 300, 200}, 1), "x 10, y 20, 300 \u00D7 200 pixels");
}

}  // namespace
}  // namespace pictrove
