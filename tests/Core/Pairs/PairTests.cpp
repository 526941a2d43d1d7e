/*
 * Pins down how two captures become one before-and-after picture, from the words on a command line
 * to the name and Markdown of the result. The stages are checked separately with exact values:
 * arguments turn into inputs and an arrangement, a picker chooses two history entries and decides
 * which is the before, a layout turns two image sizes and a canvas limit into rectangles, and an
 * output step builds text. The tests share no state except the entry helper, and the picker reads
 * labels through a callback.
 */
#include <gtest/gtest.h>

#include "Core/Pairs/PairInput.h"
#include "Core/Pairs/PairLayout.h"
#include "Core/Pairs/PairOutput.h"
#include "Core/Pairs/PairPicker.h"

namespace pictrove {
namespace {

TEST(PairArguments, ArrangementsAndInputs) {
  struct Case { const char* word; std::optional<PairArrangement> arrangement; };
  // Matching ignores case but wants the short word: "auto" selects automatic, while the
  // enumerator's own spelling, "automatic", is rejected with nullopt.
  const Case cases[] = {{"Side", PairArrangement::sideBySide}, {"SIDE", PairArrangement::sideBySide},
                        {"auto", PairArrangement::automatic},  {"Stacked", PairArrangement::stacked},
                        {"sidebyside", std::nullopt},          {"automatic", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(arrangementForArgument(c.word), c.arrangement) << c.word;

  // Only the exact hyphenated words, in either case, mean a labelled capture. Other text falls
  // through to a file path, so a mistyped "last_before" becomes a file name instead of an error.
  EXPECT_EQ(PairInput::fromArgument("Last-Before"), PairInput::labelled(AgentCaptureLabel::before));
  EXPECT_EQ(PairInput::fromArgument("last-after"), PairInput::labelled(AgentCaptureLabel::after));
  EXPECT_EQ(PairInput::fromArgument("last_before"), PairInput::file("last_before"));
  EXPECT_EQ(PairInput::fromArgument("Before.png"), PairInput::file("Before.png"));
  EXPECT_EQ(PairInput::file("/tmp/shots/Before.png").description(), "Before.png");
  EXPECT_EQ(PairInput::labelled(AgentCaptureLabel::after).description(), "your last capture labelled after");
}

TEST(PairLayout, WorkedExample) {
  // Down the page, margin 37 + label 45 + gap 13 puts the images at y 95, and 95 + 800 + 37 gives
  // the height 932. Across, 37 + 1200 + 32 between the panels puts the second at 1269, and 1269 +
  // 1200 + 37 gives 2506.
  auto side = PairLayout::make({1200, 800}, {1200, 800}, PairArrangement::sideBySide, 4096);
  EXPECT_EQ(side.before, Rect(37, 95, 1200, 800));
  EXPECT_EQ(side.after, Rect(1269, 95, 1200, 800));
  EXPECT_EQ(side.canvas, (Size{2506, 932}));
  EXPECT_EQ(side.labelHeight, 45);
  EXPECT_EQ(side.fontSize, 23);
  EXPECT_EQ(side.cornerRadius, 13);
  EXPECT_EQ(side.labelGap, 13);
  // A label starts at its panel's left edge and at the top margin, so the label and its gap fill
  // the space between y 37 and the image at 95.
  EXPECT_EQ(side.labelOrigin(side.after), (Point{1269, 37}));
  EXPECT_FALSE(side.stacked);

  // Each stacked panel has its own label above it. The first image ends at 944, and the 136 points
  // before 1080 hold the space between panels plus the second label and its gap.
  auto stacked = PairLayout::make({1200, 800}, {1200, 800}, PairArrangement::stacked, 4096);
  EXPECT_EQ(stacked.before, Rect(56, 144, 1200, 800));
  EXPECT_EQ(stacked.after, Rect(56, 1080, 1200, 800));
  EXPECT_EQ(stacked.canvas, (Size{1312, 1936}));
  EXPECT_EQ(stacked.labelHeight, 68);
  EXPECT_TRUE(stacked.stacked);

  // Compares the whole layout, so automatic must give exactly what an explicit side by side gives
  // for this pair.
  EXPECT_EQ(PairLayout::make({1200, 800}, {1200, 800}, PairArrangement::automatic, 4096), side);
}

TEST(PairLayout, SizesAndAspects) {
  // Different heights side by side share the smaller one: the tall image shrinks.
  auto mixed = PairLayout::make({400, 300}, {1000, 1500}, PairArrangement::sideBySide, 4096);
  // The factor for the taller image is 300 / 1500 = 0.2, so 1000 × 1500 becomes 200 × 300. The
  // smaller image isn't enlarged.
  EXPECT_EQ(mixed.before.size, (Size{400, 300}));
  EXPECT_EQ(mixed.after.size, (Size{200, 300}));

  // Too large for 4096: the canvas is fitted exactly.
  auto large = PairLayout::make({3000, 2000}, {3000, 2000}, PairArrangement::sideBySide, 4096);
  // Two panels of 1961 take 3922 of the 4096, leaving 174 for the margins and the space between.
  // The height follows the 3:2 aspect, 1961 × 2 / 3 = 1307 after rounding.
  EXPECT_EQ(large.before.size, (Size{1961, 1307}));
  EXPECT_EQ(large.canvas.width, 4096);

  // Sizes below one pixel, even a height of 0, come out as 1 × 1. Margins and text have lower
  // bounds too, so a tiny image still gets a 28 margin and a font of 17.
  auto tiny = PairLayout::make({1, 1}, {0.2, 0}, PairArrangement::sideBySide, 4096);
  EXPECT_EQ(tiny.before, Rect(28, 72, 1, 1));
  EXPECT_EQ(tiny.after, Rect(53, 72, 1, 1));
  EXPECT_EQ(tiny.fontSize, 17);
  EXPECT_EQ(tiny.labelGap, 10);

  // Wide images pair better stacked.
  auto wide = PairLayout::make({1600, 400}, {1600, 400}, PairArrangement::automatic, 4096);
  EXPECT_TRUE(wide.stacked);

  for (auto arrangement : {PairArrangement::sideBySide, PairArrangement::stacked}) {
    // Rounding may leave the canvas a little under the limit, so the longest side is held to a
    // range: never above 4096, yet above 4000 to prove the space is used.
    auto huge = PairLayout::make({9000, 7000}, {5000, 12000}, arrangement, 4096);
    EXPECT_LE(std::max(huge.canvas.width, huge.canvas.height), 4096) << toString(arrangement);
    EXPECT_GT(std::max(huge.canvas.width, huge.canvas.height), 4000) << toString(arrangement);
  }
}

TEST(PairLayout, AlternatingCentresEachPanel) {
  // Both panels take the smaller height, 300: 400 and 300 wide.
  auto layout = PairLayout::alternating({800, 600}, {300, 300}, 1200);
  // The canvas is sized for the wider panel, 28 + 400 + 28 = 456. The narrower one is centred in
  // it, at 28 + (400 - 300) / 2 = 78, so the two frames of an animation share a centre.
  EXPECT_EQ(layout.before, Rect(28, 72, 400, 300));
  EXPECT_EQ(layout.after, Rect(78, 72, 300, 300));
  EXPECT_EQ(layout.canvas, (Size{456, 400}));
  auto odd = PairLayout::alternating({301, 300}, {300, 300}, 1200);
  EXPECT_EQ(odd.after.origin.x, 28);  // half a pixel of leftover goes right

  // Equal inputs must give equal rectangles after fitting as well, or the picture would jump
  // between frames.
  auto fitted = PairLayout::alternating({4000, 3000}, {4000, 3000}, 1200);
  EXPECT_LE(std::max(fitted.canvas.width, fitted.canvas.height), 1200);
  EXPECT_EQ(fitted.before, fitted.after);
}

// Builds a history entry whose date and path both come from the seconds. The random id is what
// tells apart two entries made for the same second, and it is the key under which the tests store
// labels.
HistoryEntry entry(int seconds, CaptureKind kind = CaptureKind::screenshot) {
  HistoryEntry e;
  e.id = Uuid::random();
  e.kind = kind;
  e.date = Date{static_cast<double>(seconds)};
  e.path = "/shots/" + std::to_string(seconds) + ".png";
  return e;
}

TEST(PairPicker, ChoosesCaptures) {
  auto a = entry(100), b = entry(200), c = entry(300), recording = entry(400, CaptureKind::recording);
  std::map<Uuid, AgentCaptureLabel> labels;
  // Captures the map by reference, so each label set further down changes what the next picker
  // call sees.
  PairPicker::LabelOf labelOf = [&](const HistoryEntry& e) -> std::optional<AgentCaptureLabel> {
    auto it = labels.find(e.id);
    return it == labels.end() ? std::nullopt : std::optional(it->second);
  };
  // Deliberately out of date order, so a picker that trusted list position instead of dates would
  // fail.
  const std::vector<HistoryEntry> history{b, recording, a, c};

  EXPECT_EQ(PairPicker::lastPair(history, labelOf), (PairPicker::Pair{b, c}));  // two newest, older first
  labels[a.id] = AgentCaptureLabel::before;
  EXPECT_EQ(PairPicker::lastPair(history, labelOf), (PairPicker::Pair{b, c}));  // no after label
  labels[recording.id] = AgentCaptureLabel::after;  // recordings never count
  EXPECT_EQ(PairPicker::newest(AgentCaptureLabel::after, history, labelOf), std::nullopt);
  labels[b.id] = AgentCaptureLabel::after;
  // With both labels present they beat recency: c is the newest screenshot but has no label, so it
  // is left out.
  EXPECT_EQ(PairPicker::lastPair(history, labelOf), (PairPicker::Pair{a, b}));
  labels[c.id] = AgentCaptureLabel::before;  // roles follow the labels, whichever is newer
  // Both a and c are labelled before, and the newer, c at 300, is taken. It stays first although
  // b, the after, is older.
  EXPECT_EQ(PairPicker::lastPair(history, labelOf), (PairPicker::Pair{c, b}));
  EXPECT_EQ(PairPicker::newest(AgentCaptureLabel::before, history, labelOf), c);

  // Only one screenshot remains once the recording is discarded, and one capture can't form a
  // pair.
  EXPECT_EQ(PairPicker::lastPair({a, recording}, labelOf), std::nullopt);
}

TEST(PairPicker, OrdersTwoChosenCaptures) {
  auto older = entry(100), newer = entry(200), sameTime = entry(100);
  std::map<Uuid, AgentCaptureLabel> labels;
  PairPicker::LabelOf labelOf = [&](const HistoryEntry& e) -> std::optional<AgentCaptureLabel> {
    auto it = labels.find(e.id);
    return it == labels.end() ? std::nullopt : std::optional(it->second);
  };
  // Without labels the dates decide, whatever the argument order.
  EXPECT_EQ(PairPicker::ordered(newer, older, labelOf), (PairPicker::Pair{older, newer}));
  // Equal dates keep the order in which the captures were passed.
  EXPECT_EQ(PairPicker::ordered(older, sameTime, labelOf), (PairPicker::Pair{older, sameTime}));
  labels[older.id] = AgentCaptureLabel::after;
  // A single after label is enough to move the older capture to second place.
  EXPECT_EQ(PairPicker::ordered(older, newer, labelOf), (PairPicker::Pair{newer, older}));
  labels.clear();
  labels[older.id] = AgentCaptureLabel::before;
  EXPECT_EQ(PairPicker::ordered(newer, older, labelOf), (PairPicker::Pair{older, newer}));
  labels[newer.id] = AgentCaptureLabel::before;  // the second's before wins over the first's
  EXPECT_EQ(PairPicker::ordered(older, newer, labelOf), (PairPicker::Pair{newer, older}));
}

TEST(PairOutput, NamesAndMarkdown) {
  struct Case { const char* after; const char* base; };
  // Only the last extension is removed, so "archive.tar.gz" keeps "archive.tar". When nothing
  // stands before the extension, as in ".png", the name falls back to "Capture".
  const Case cases[] = {{"Shot 1.png", "Shot 1 before and after"},
                        {"archive.tar.gz", "archive.tar before and after"},
                        {"", "Capture before and after"},
                        {".png", "Capture before and after"},
                        {"plain", "plain before and after"}};
  for (const auto& c : cases) EXPECT_EQ(PairOutput::baseName(c.after), c.base) << c.after;

  // The link uses the file name without its folders, so it works when the Markdown sits beside the
  // picture. Angle brackets around the target let spaces stay as they are, but a ">" would close
  // it and becomes %3E.
  EXPECT_EQ(PairOutput::markdown("/Users/me/Desktop/a>b.png", false),
            "### Before and after\n\n![Before and after](<a%3Eb.png>)\n");
  EXPECT_EQ(PairOutput::markdown("Shot 1 before and after.gif", true),
            "### Before and after\n\n![Before and after, alternating](<Shot 1 before and after.gif>)\n");
  // Other characters that would end the link early are encoded too.
  EXPECT_EQ(PairOutput::markdown("a<b\nc.png", false), "### Before and after\n\n![Before and after](<a%3Cb%0Ac.png>)\n");
}

}  // namespace
}  // namespace pictrove
