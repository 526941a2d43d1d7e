/*
 * Checks how an annotated screenshot becomes written instructions for an agent. Helpers make marks
 * and a document, build runs AnnotationInstructions::from on it, and the tests look at the
 * resulting steps, marks and hidden areas or at their Markdown, prompt and JSON forms. Numbered
 * counters become steps, nearby marks and notes are attached to them, and what is left is listed
 * separately. A crop moves the origin and cuts or drops marks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Core/SendToAgent/AnnotationInstructions.h"
#include "Core/Annotation/AnnotationDocument.h"
#include "tests/Core/Annotation/AnnotationFixtures.h"

namespace pictrove {
namespace {

AnnotationItem mark(AnnotationShape shape, AnnotationColor color = AnnotationColor::red) {
  return {Uuid::random(), std::move(shape), {color, 4}};
}
AnnotationItem counter(double x, double y, std::int64_t number = 0, AnnotationColor color = AnnotationColor::red) {
  return mark(CounterShape{{x, y}, number}, color);
}
// Blue by default, unlike the red of the other helpers, so the expected text can tell a rectangle
// from them.
AnnotationItem rectangle(Rect r, AnnotationColor color = AnnotationColor::blue) {
  return mark(RectangleShape{r, false}, color);
}
AnnotationItem note(Point origin, std::string text) { return mark(TextShape{origin, std::move(text), 24}); }

// A document whose counters keep the numbers given, as a saved order would.
AnnotationDocument document(Size size, std::vector<AnnotationItem> items, std::optional<Rect> crop = {}) {
  AnnotationDocument doc(size, 1, {}, crop);
  doc.items = std::move(items);
  return doc;
}

// Text size comes from a fake measurer instead of real fonts. Even so, the Markdown check for a
// lone note stops before the width and height.
AnnotationInstructions build(const AnnotationDocument& doc) {
  FakeTextMeasurer measurer;
  return AnnotationInstructions::from(doc, measurer);
}

const std::string imageLine =
    "The image is 1000 \u00D7 500 px. Positions are pixels from the top left, with fractions of the width and "
    "height in brackets.";

TEST(AnnotationInstructions, StepsGatherTheirMarksAndNotes) {
  const auto c1 = counter(250, 100, 1);
  const auto blue = rectangle({300, 80, 200, 40});
  // Brackets hold pixels divided by the image size: 250 / 1000 is 0.250 and 100 / 500 is 0.200.
  // For the rectangle the height gives 40 / 500, or 0.080.
  auto oneStep = build(document({1000, 500}, {c1, blue}));
  EXPECT_EQ(oneStep.markdown(2), imageLine +
                                     "\n\n## Steps\n\n"
                                     "1. Marker 1 (marker at (250, 100) [0.250, 0.200])\n"
                                     "   - Blue rectangle at x 300, y 80, 200 \u00D7 40 px [0.300, 0.160, 0.200, 0.080]");

  // A note beside the marker says what to do there, and is no mark of its own.
  auto withNote = build(document({1000, 500}, {c1, blue, note({280, 120}, " Make the title bold\n")}));
  ASSERT_EQ(withNote.steps.size(), 1u);
  EXPECT_EQ(withNote.steps[0].notes, std::vector<std::string>{"Make the title bold"});
  EXPECT_EQ(withNote.steps[0].marks.size(), 1u);
  EXPECT_TRUE(withNote.marks.empty());
  // The trimmed note takes the place of "Marker 1" as the wording of the step.
  EXPECT_NE(withNote.markdown(2).find("\n1. \"Make the title bold\" (marker at (250, 100) [0.250, 0.200])\n"),
            std::string::npos);

  const std::string prompt = withNote.prompt();
  EXPECT_TRUE(prompt.starts_with("# Instructions from an annotated screenshot\n\nThe attached screenshot is annotated "
                                 "with numbered markers. Work through the steps in order; each step's notes say what "
                                 "to do at that marker.\n\n" +
                                 imageLine));
  EXPECT_TRUE(prompt.ends_with("]\n"));
}

TEST(AnnotationInstructions, MarksJoinTheNearestMarkerWithinReach) {
  // 300 × 400 has a diagonal of 500, so the reach is 75 pixels.
  const double reach = AnnotationInstructions::stepReach * 500;
  auto at = [&](double gap) {
    // The rectangle spans y 90 to 100 and so touches the marker's height. Its distance from the
    // marker is then exactly the horizontal gap.
    return build(document({300, 400}, {counter(100, 100, 1), rectangle({100 + gap, 90, 10, 10})}));
  };
  EXPECT_EQ(at(reach).steps[0].marks.size(), 1u);
  // Just past the limit the mark leaves the step and is listed under "Other marks". Its x of
  // 175.001 is printed as 175.
  auto beyond = at(reach + 0.001);
  EXPECT_TRUE(beyond.steps[0].marks.empty());
  ASSERT_EQ(beyond.marks.size(), 1u);
  EXPECT_NE(beyond.markdown(2).find("\n## Other marks\n\n- Blue rectangle at x 175, y 90"), std::string::npos);

  // Equally far from two markers: the first in the document wins, whatever its number.
  auto tie = build(document({1000, 500}, {counter(100, 100, 5), counter(300, 100, 1), rectangle({195, 90, 10, 10})}));
  ASSERT_EQ(tie.steps.size(), 2u);
  EXPECT_EQ(tie.steps[0].number, 1);
  EXPECT_TRUE(tie.steps[0].marks.empty());
  EXPECT_EQ(tie.steps[1].marks.size(), 1u);

  // Two markers numbered 3: two steps, and marks near either join the first.
  auto twins = build(document({1000, 500}, {counter(900, 400, 3, AnnotationColor::green), counter(100, 100, 3),
                                            counter(500, 250, 1), rectangle({90, 120, 20, 20})}));
  ASSERT_EQ(twins.steps.size(), 3u);
  // Steps with equal numbers keep document order, so the green marker at (900, 400) comes before
  // the one at (100, 100). The rectangle is 20 pixels below the latter, yet it is attached to the
  // green step because both share the number 3.
  EXPECT_EQ(twins.steps[1].number, 3);
  EXPECT_EQ(twins.steps[1].color, "green");
  EXPECT_EQ(twins.steps[1].marks.size(), 1u);
  EXPECT_EQ(twins.steps[2].point.x, 100);

  // An arrow counts by its nearest point, not its box.
  auto arrow = build(document({1000, 500}, {counter(100, 100, 1), mark(ArrowShape{{900, 480}, {110, 110}})}));
  ASSERT_EQ(arrow.steps[0].marks.size(), 1u);
  EXPECT_EQ(arrow.steps[0].marks[0].to, (InstructionPoint{110, 110, 0.11, 0.22}));
}

TEST(AnnotationInstructions, CropFrameClipsAndDrops) {
  // The frame covers x 100 to 500 and y 50 to 350. The counter at x 90, the rectangle at x 600 and
  // the pixelated corner fall outside it. The blur overlaps the frame by a single pixel at its far
  // corner and still counts as hidden. The two texts are blank and leave no mark.
  auto doc = document({1000, 500},
                      {counter(90, 60, 1), mark(ArrowShape{{80, 60}, {200, 60}}), rectangle({600, 0, 50, 50}),
                       mark(RedactionShape{{499, 349, 10, 10}, RedactionStyle::blur}),
                       mark(RedactionShape{{0, 0, 20, 20}, RedactionStyle::pixelate}),
                       mark(HighlightShape{{450, 300, 100, 100}}, AnnotationColor::yellow),
                       note({120, 70}, " \n\t "), mark(TextShape{{0, 0}, "", 24})},
                      Rect{100, 50, 400, 300});
  auto in = build(doc);
  EXPECT_EQ(in.imageWidth, 400);
  EXPECT_EQ(in.imageHeight, 300);
  EXPECT_TRUE(in.steps.empty());
  EXPECT_EQ(in.hiddenAreas, 1);
  ASSERT_EQ(in.marks.size(), 2u);
  const InstructionMark& arrow = in.marks[0];
  EXPECT_EQ(arrow.kind, InstructionMark::Kind::arrow);
  // Positions are taken from the frame's corner: the arrow's start (80, 60) becomes (-20, 10) and
  // is cut to (0, 10). Fractions use the frame size and three decimals, so 10 / 300 is 0.033.
  EXPECT_EQ(arrow.region, (InstructionRegion{0, 10, 100, 0, 0, 0.033, 0.25, 0}));
  EXPECT_EQ(arrow.from, (InstructionPoint{0, 10, 0, 0.033}));
  EXPECT_EQ(arrow.to, (InstructionPoint{100, 10, 0.25, 0.033}));
  // The highlight reaches past both far edges, so 100 by 100 shrinks to 50 by 50.
  EXPECT_EQ(in.marks[1].region, (InstructionRegion{350, 250, 50, 50, 0.875, 0.833, 0.125, 0.167}));

  const std::string md = in.markdown(2);
  // With no steps the heading is "Marks" rather than "Other marks", and a single hidden area takes
  // the singular sentence.
  EXPECT_NE(md.find("\n\n## Marks\n\n- Red arrow from (0, 10) [0.000, 0.033] pointing to (100, 10) [0.250, 0.033]\n"
                    "- Yellow highlight at x 350, y 250, 50 \u00D7 50 px [0.875, 0.833, 0.125, 0.167]\n\n"
                    "1 area is blurred on purpose; ignore it."),
            std::string::npos)
      << md;
  EXPECT_TRUE(in.prompt().find("The attached screenshot is annotated. The marks below show what to look at.\n\n") !=
              std::string::npos);

  // A counter on the frame's left edge is inside; on its right edge it is not.
  auto edges = build(document({1000, 500}, {counter(100, 50, 1), counter(500, 60, 2)}, Rect{100, 50, 400, 300}));
  // The far edge is excluded: 500 is 100 + 400, so the second counter is dropped.
  ASSERT_EQ(edges.steps.size(), 1u);
  EXPECT_EQ(edges.steps[0].point, (InstructionPoint{0, 0, 0, 0}));
}

TEST(AnnotationInstructions, NotesHiddenAreasAndHeadings) {
  auto twoLines = build(document({1000, 500}, {note({10, 10}, "Make it\nbold")}));
  ASSERT_EQ(twoLines.marks.size(), 1u);
  // The line break survives in the data and the JSON. Markdown replaces it with a space, since a
  // break would split the list item.
  EXPECT_EQ(twoLines.marks[0].text, "Make it\nbold");
  EXPECT_NE(twoLines.markdown(1).find("\n# Marks\n\n- Note \"Make it bold\" at x 10, y 10, "), std::string::npos);
  EXPECT_NE(twoLines.json().find("\"text\" : \"Make it\\nbold\""), std::string::npos);

  std::vector<AnnotationItem> three;
  for (int i = 0; i < 3; ++i) three.push_back(mark(RedactionShape{{i * 10.0, 0, 5, 5}, RedactionStyle::blur}));
  auto hidden = build(document({1000, 500}, three));
  // Hidden areas are neither steps nor marks, so the result counts as empty although Markdown
  // still mentions them.
  EXPECT_TRUE(hidden.isEmpty());
  EXPECT_EQ(hidden.markdown(2), imageLine + "\n\n3 areas are blurred on purpose; ignore them.");

  AnnotationInstructions steps{10, 20, {{4, {1, 2, 0.1, 0.1}, "red", {}, {}}}, {}, 0};
  // A heading level of 0 is raised to 1, because a heading needs at least one "#".
  for (auto [level, heading] : {std::pair{0, "\n# Steps\n"}, {1, "\n# Steps\n"}, {3, "\n### Steps\n"}})
    EXPECT_NE(steps.markdown(level).find(heading), std::string::npos) << level;
}

TEST(AnnotationInstructions, JsonIsSortedAndReadsBack) {
  // Empty lists are written as [] rather than left out, and the members are in alphabetical order.
  EXPECT_EQ(AnnotationInstructions({10, 20, {}, {}, 0}).json(),
            "{\n  \"hiddenAreas\" : 0,\n  \"imageHeight\" : 20,\n  \"imageWidth\" : 10,\n  \"marks\" : [],\n"
            "  \"steps\" : []\n}");

  // Mixes a step with a mark and a note, a separate arrow and a hidden area, so reading back has
  // to restore every part of the result.
  auto built = build(document({1000, 500}, {counter(250, 100, 1), rectangle({300, 80, 200, 40}),
                                            note({280, 120}, "Bold"), mark(ArrowShape{{900, 400}, {950, 450}}),
                                            mark(RedactionShape{{0, 0, 5, 5}, RedactionStyle::blur})}));
  const std::string text = built.json();
  // JSON holds fractions as plain numbers, 0.9 where Markdown would print 0.900.
  EXPECT_NE(text.find("\"from\" : {\n        \"fractionX\" : 0.9,\n        \"fractionY\" : 0.8,\n"
                      "        \"x\" : 900,\n        \"y\" : 400\n      },\n      \"kind\" : \"arrow\""),
            std::string::npos)
      << text;
  EXPECT_EQ(AnnotationInstructions::fromJson(json::parse(text).value()), built);
}

}  // namespace
}  // namespace pictrove
