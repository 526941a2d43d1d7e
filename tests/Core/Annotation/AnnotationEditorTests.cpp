/*
 * Drives AnnotationEditor through pointer gestures and commands and checks the document, selection
 * and history it leaves. A gesture runs pointerDown, pointerDragged, pointerUp, and cancel can end
 * it early; the current tool and what the press hits decide whether it draws, moves, resizes or
 * crops. A finished change to the document adds one undo step, while selecting, unapplied crops
 * and calls that change nothing add none. The selection is an id kept apart from the document, so
 * it can outlive its mark.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Core/Annotation/AnnotationEditor.h"
#include "tests/Core/Annotation/AnnotationFixtures.h"

namespace pictrove {
namespace {

using Tool = AnnotationTool;

AnnotationEditor editorOver(std::vector<AnnotationItem> items = {}, Size size = {100, 100}) {
  return AnnotationEditor(AnnotationDocument(size, 1, std::move(items), {}), 100, FakeTextMeasurer::shared());
}

// Blue and width 2 differ from the editor's starting red and 4, so a test can tell a mark's own
// style from the editor's.
AnnotationItem editableMark(AnnotationShape shape) { return {Uuid::random(), std::move(shape), {AnnotationColor::blue, 2}}; }

// The tolerance belongs to the press and the constraint to the move. This helper runs through to
// the release, so tests that look at the state during a gesture or cancel it call the pointer
// methods themselves.
void drag(AnnotationEditor& e, Point from, Point to, bool constrained = false, double tolerance = 6) {
  e.pointerDown(from, tolerance);
  e.pointerDragged(to, constrained);
  e.pointerUp();
}

TEST(AnnotationTool, Shortcuts) {
  struct Case { const char* typed; std::optional<Tool> tool; };
  // One letter in either case picks a tool; an empty or longer text picks none, even when it
  // begins with a known letter.
  const Case cases[] = {{"v", Tool::select}, {"V", Tool::select}, {"B", Tool::redact}, {"n", Tool::counter},
                        {"x", std::nullopt}, {"1", std::nullopt}, {"", std::nullopt},  {"bb", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(toolForShortcut(c.typed), c.tool) << c.typed;
  EXPECT_EQ(title(Tool::redact), "Blur");
}

TEST(AnnotationEditor, DrawnMarksStayOnlyWhenBigEnough) {
  struct Case { Tool tool; Point to; bool stays; };
  // Both sides count for an area, but the length for an arrow: 3 × 50 goes, 4 × 4 stays, and a
  // flat arrow of length 4 stays although its height is 0.
  const Case cases[] = {
      {Tool::rectangle, {10, 10}, false},  // a click
      {Tool::rectangle, {13, 60}, false},  // 3 × 50
      {Tool::rectangle, {14, 14}, true},
      {Tool::highlight, {50, 12}, false},
      {Tool::redact, {6, 6}, true},        // drawn up and to the left
      {Tool::arrow, {13, 10}, false},      // 3 long
      {Tool::arrow, {14, 10}, true},
  };
  for (const auto& c : cases) {
    auto e = editorOver();
    e.setTool(c.tool);
    drag(e, {10, 10}, c.to);
    EXPECT_EQ(e.document().items.size(), c.stays ? 1u : 0u) << toString(c.tool) << " to " << c.to.x;
    EXPECT_EQ(e.canUndo(), c.stays);
    EXPECT_EQ(e.selection().has_value(), c.stays);
    if (!c.stays) continue;
    e.undo();
    EXPECT_TRUE(e.document().items.empty());
    EXPECT_FALSE(e.selection());  // the mark went with the undo
  }
}

TEST(AnnotationEditor, NewMarksTakeTheCurrentStyle) {
  auto e = editorOver();
  e.setColor(AnnotationColor::green);
  e.setFillsRectangles(true);
  e.setRedactionStyle(RedactionStyle::blur);
  e.setTool(Tool::rectangle);
  // The longer distance, 30, sets both sides and each axis keeps its direction, so y runs from 10
  // up to -20. A mark may reach past the image.
  drag(e, {10, 10}, {40, 0}, true);  // with Shift: a square above and to the right
  e.setTool(Tool::redact);
  drag(e, {0, 50}, {20, 70});
  ASSERT_EQ(e.document().items.size(), 2u);
  EXPECT_EQ(e.document().items[0].shape, AnnotationShape(RectangleShape{{10, -20, 30, 30}, true}));
  EXPECT_EQ(e.document().items[0].style, (AnnotationStyle{AnnotationColor::green, 4}));
  EXPECT_EQ(e.document().items[1].shape, AnnotationShape(RedactionShape{{0, 50, 20, 20}, RedactionStyle::blur}));
}

TEST(AnnotationEditor, ConstrainedArrowSnapsTo45Degrees) {
  auto e = editorOver();
  e.setTool(Tool::arrow);
  drag(e, {20, 20}, {30, 29}, true);
  auto arrow = std::get<ArrowShape>(e.document().items.at(0).shape);
  EXPECT_EQ(arrow.start, (Point{20, 20}));
  // The end is the pointer projected onto the diagonal: (10 + 9) / 2 = 9.5 from the start on each
  // axis. Keeping the drawn length instead would give about 9.51, which the tolerance rules out.
  EXPECT_NEAR(arrow.end.x, 29.5, 1e-9);
  EXPECT_NEAR(arrow.end.y, 29.5, 1e-9);
}

TEST(AnnotationEditor, CountersTakeTheNextNumberAndCanBePositioned) {
  auto e = editorOver({editableMark(CounterShape{{5, 5}, 1})});
  e.setTool(Tool::counter);
  // The press alone places a counter, so unlike the drawn shapes it needs no minimum drag.
  e.pointerDown({50, 50}, 6);
  e.pointerUp();
  EXPECT_EQ(counterNumbers(e.document()), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(e.history().undoStack.size(), 1u);

  drag(e, {80, 20}, {90, 30});
  EXPECT_EQ(std::get<CounterShape>(e.document().items.back().shape), (CounterShape{{90, 30}, 3}));

  // Escape during the press that placed a counter removes it; the selection
  // then names no mark.
  e.pointerDown({10, 90}, 6);
  e.cancel();
  EXPECT_EQ(e.document().items.size(), 3u);
  EXPECT_TRUE(e.selection());
  EXPECT_FALSE(e.selectedItem());
  EXPECT_EQ(e.history().undoStack.size(), 2u);
}

TEST(AnnotationEditor, SelectAndMove) {
  auto box = editableMark(RectangleShape{{20, 20, 30, 30}, true});
  auto e = editorOver({box});
  e.pointerDown({90, 90}, 6);  // empty canvas
  EXPECT_FALSE(e.isDragging());
  e.pointerUp();
  EXPECT_FALSE(e.canUndo());

  e.pointerDown({35, 35}, 0);
  EXPECT_EQ(e.selection(), box.id);
  EXPECT_EQ(e.style(), box.style);  // the toolbar follows the selection
  EXPECT_TRUE(e.fillsRectangles());
  e.pointerDragged({40, 40}, true);  // equal magnitudes move vertically
  EXPECT_EQ(e.document().items[0].shape, AnnotationShape(RectangleShape{{20, 25, 30, 30}, true}));
  EXPECT_FALSE(e.canUndo());  // not during a drag
  // The move is measured from the press at (35, 35), not from the last position: 25 across beats 3
  // down, so x goes from 20 to 45 and y returns to 20.
  e.pointerDragged({60, 38}, true);
  e.pointerUp();
  EXPECT_EQ(e.document().items[0].shape, AnnotationShape(RectangleShape{{45, 20, 30, 30}, true}));
  EXPECT_EQ(e.history().undoStack.size(), 1u);

  e.pointerDown({50, 25}, 0);  // select without moving
  e.pointerUp();
  EXPECT_EQ(e.history().undoStack.size(), 1u);

  e.pointerDown({50, 25}, 0);
  e.pointerDragged({0, 0}, false);
  e.cancel();  // springs back
  EXPECT_EQ(e.document().items[0].shape, AnnotationShape(RectangleShape{{45, 20, 30, 30}, true}));
  EXPECT_EQ(e.selection(), box.id);

  e.undo();  // keeps the moved mark selected
  EXPECT_EQ(e.document().items[0], box);
  EXPECT_EQ(e.selection(), box.id);
  // With no drag under way, cancel clears the selection instead.
  e.cancel();
  EXPECT_FALSE(e.selection());
}

TEST(AnnotationEditor, HandleOfTheSelectionWinsOverTheDrawingTool) {
  auto box = editableMark(RectangleShape{{20, 20, 30, 30}, false});
  auto e = editorOver({box});
  e.select(box.id);
  e.setTool(Tool::arrow);
  // The opposite corner at (20, 20) stays fixed, so the size becomes 50 × 40.
  drag(e, {50, 50}, {70, 60});  // the bottom-right handle
  ASSERT_EQ(e.document().items.size(), 1u);
  EXPECT_EQ(e.document().items[0].shape, AnnotationShape(RectangleShape{{20, 20, 50, 40}, false}));
  EXPECT_EQ(e.history().undoStack.size(), 1u);

  e.pointerDown({50, 50}, 6);  // no handle there any more: draws an arrow
  e.pointerDragged({30, 50}, false);
  e.cancel();
  EXPECT_EQ(e.document().items.size(), 1u);
  EXPECT_FALSE(e.selection());
}

TEST(AnnotationEditor, CropDrags) {
  auto e = editorOver();
  e.setTool(Tool::crop);
  EXPECT_EQ(e.pendingCrop(), Rect(0, 0, 100, 100));
  EXPECT_EQ(e.canvasRect(), Rect(0, 0, 100, 100));

  // Inside a crop that still covers the image, away from its handles: a new crop.
  drag(e, {10, 10}, {-50, 200});
  // -50 is cut to 0 and 200 to 100, which leaves x from 0 to 10 and y from 10 to 100.
  EXPECT_EQ(e.pendingCrop(), Rect(0, 10, 10, 90));
  EXPECT_EQ(e.document().crop, std::nullopt);

  drag(e, {50, 50}, {52, 52});  // too small: the previous pending crop stays
  EXPECT_EQ(e.pendingCrop(), Rect(0, 10, 10, 90));

  // Without the reset, the next press at (10, 10) would land on the top-right corner of the
  // pending crop and not start a new one.
  e.resetCrop();
  drag(e, {10, 10}, {30, 30});
  EXPECT_EQ(e.pendingCrop(), Rect(10, 10, 20, 20));
  // A press inside a smaller crop moves it whole: 10 + 200 stops at 80, where the 20 wide crop
  // meets the right edge, and 10 - 200 stops at 0.
  drag(e, {20, 20}, {220, -180});  // slides, stopping at the edges
  EXPECT_EQ(e.pendingCrop(), Rect(80, 0, 20, 20));
  drag(e, {80, 20}, {-5, 90});  // bottom-left handle, clamped to the image
  EXPECT_EQ(e.pendingCrop(), Rect(0, 0, 100, 90));
  drag(e, {50, 90}, {50, 120});  // bottom edge
  EXPECT_EQ(e.pendingCrop(), Rect(0, 0, 100, 100));
  EXPECT_FALSE(e.canUndo());  // crop drags never touch the document
}

TEST(AnnotationEditor, CropReleaseNormalizesToWholePixels) {
  auto e = editorOver();
  e.setTool(Tool::crop);
  // Tolerance 0 keeps this press from taking the corner handle at (0, 0), which is only 0.4 away.
  e.pointerDown({0.4, 0}, 0);
  e.pointerDragged({100.2, 100}, false);
  e.pointerUp();
  EXPECT_EQ(e.pendingCrop(), Rect(0, 0, 100, 100));  // (0.4, 0, 99.8, 100) keeps the whole image

  // Edges round one by one: 10.4 to 10, 50.5 to 51, 10.6 to 11 and 60.2 to 60, hence 41 × 49.
  drag(e, {10.4, 10.6}, {50.5, 60.2}, false, 0);
  EXPECT_EQ(e.pendingCrop(), Rect(10, 11, 41, 49));
}

TEST(AnnotationEditor, ApplyingAndLeavingTheCrop) {
  auto e = editorOver();
  e.setTool(Tool::crop);
  drag(e, {10, 10}, {60, 60});
  e.applyCrop();
  EXPECT_EQ(e.document().crop, Rect(10, 10, 50, 50));
  EXPECT_EQ(e.tool(), Tool::select);
  EXPECT_FALSE(e.pendingCrop());
  EXPECT_EQ(e.canvasRect(), Rect(10, 10, 50, 50));
  EXPECT_EQ(e.history().undoStack.size(), 1u);

  // Crop mode starts from the document's crop, or from the whole image if it has none.
  e.setTool(Tool::crop);
  EXPECT_EQ(e.pendingCrop(), Rect(10, 10, 50, 50));
  e.applyCrop();  // the same crop again: no step, back to select
  EXPECT_EQ(e.history().undoStack.size(), 1u);
  EXPECT_EQ(e.tool(), Tool::select);

  e.setTool(Tool::crop);
  e.resetCrop();
  e.applyCrop();  // the whole image removes the crop in one step
  EXPECT_FALSE(e.document().crop);
  EXPECT_EQ(e.history().undoStack.size(), 2u);

  e.setTool(Tool::crop);
  drag(e, {20, 20}, {40, 40});
  e.undo();  // restores the crop and drops the unapplied adjustment
  EXPECT_EQ(e.document().crop, Rect(10, 10, 50, 50));
  EXPECT_EQ(e.pendingCrop(), Rect(10, 10, 50, 50));
  // Redo removes the crop again, and the pending crop follows the document it restores, here back
  // to the whole image.
  e.redo();
  EXPECT_EQ(e.pendingCrop(), Rect(0, 0, 100, 100));

  drag(e, {20, 20}, {40, 40});
  e.cancel();  // leaves crop mode without applying
  EXPECT_EQ(e.tool(), Tool::select);
  EXPECT_FALSE(e.pendingCrop());
  EXPECT_FALSE(e.document().crop);

  e.resetCrop();  // outside crop mode
  EXPECT_FALSE(e.pendingCrop());
}

TEST(AnnotationEditor, EscapeDuringACropDragRestoresThePendingCrop) {
  auto e = editorOver();
  e.setTool(Tool::crop);
  drag(e, {10, 10}, {60, 60});
  // The press is inside the crop and starts to move it. This cancel ends just the drag; leaving
  // crop mode takes a cancel with no drag under way.
  e.pointerDown({30, 30}, 0);
  e.pointerDragged({40, 40}, false);
  e.cancel();
  EXPECT_EQ(e.pendingCrop(), Rect(10, 10, 50, 50));
  EXPECT_EQ(e.tool(), Tool::crop);
}

TEST(AnnotationEditor, DeletingAndUndoingRenumbersCounters) {
  auto e = editorOver({editableMark(CounterShape{{10, 10}, 1}), editableMark(CounterShape{{20, 20}, 2}),
                       editableMark(CounterShape{{30, 30}, 3})});
  auto first = e.document().items[0];
  e.select(first.id);
  e.deleteSelection();
  EXPECT_EQ(counterNumbers(e.document()), (std::vector<std::int64_t>{1, 2}));
  EXPECT_FALSE(e.selection());
  e.undo();
  EXPECT_EQ(e.document().items[0], first);
  EXPECT_EQ(counterNumbers(e.document()), (std::vector<std::int64_t>{1, 2, 3}));

  // A selection naming a removed mark records nothing and is cleared.
  e.setTool(Tool::counter);
  e.pointerDown({50, 50}, 0);
  e.cancel();
  ASSERT_TRUE(e.selection());
  e.deleteSelection();
  EXPECT_EQ(e.history().undoStack.size(), 0u);
  // A recorded step would have forgotten the redo left by the undo above, so this shows that
  // nothing was recorded.
  EXPECT_TRUE(e.canRedo());
  EXPECT_FALSE(e.selection());

  e.setText("", e.document().items[1].id);  // not a text: nothing
  EXPECT_EQ(e.document().items.size(), 3u);
}

TEST(AnnotationEditor, StyleCommandsRestyleTheSelection) {
  auto text = editableMark(TextShape{{5, 5}, "hi", 18});
  auto arrow = editableMark(ArrowShape{{0, 0}, {50, 50}});
  auto e = editorOver({text, arrow});

  e.setColor(AnnotationColor::yellow);  // nothing selected: future marks only
  EXPECT_FALSE(e.canUndo());

  // Selecting takes over the mark's style, so the yellow set before is no longer the current
  // colour.
  e.select(text.id);
  EXPECT_EQ(e.style(), text.style);
  e.setLineWidth(2);  // the mark's own width: nothing changes
  EXPECT_FALSE(e.canUndo());
  e.setColor(AnnotationColor::black);
  auto restyled = *e.selectedItem();
  EXPECT_EQ(restyled.style, (AnnotationStyle{AnnotationColor::black, 2}));
  EXPECT_EQ(std::get<TextShape>(restyled.shape).fontSize, 18);  // 3 × 2 + 12
  // For a text the line width sets the font size as well: 3 × 6 + 12 = 30.
  e.setLineWidth(6);
  EXPECT_EQ(std::get<TextShape>(e.selectedItem()->shape).fontSize, 30);
  EXPECT_EQ(e.history().undoStack.size(), 2u);

  e.select(arrow.id);
  // With an arrow selected, the setting is only kept for later rectangles, and no step is added.
  e.setFillsRectangles(true);
  EXPECT_EQ(e.history().undoStack.size(), 2u);
  EXPECT_EQ(*e.selectedItem(), arrow);
  e.setTool(Tool::rectangle);
  drag(e, {60, 60}, {80, 80});
  EXPECT_TRUE(std::get<RectangleShape>(e.document().items.back().shape).filled);

  e.setFillsRectangles(false);  // the new rectangle is selected
  EXPECT_FALSE(std::get<RectangleShape>(e.document().items.back().shape).filled);
}

TEST(AnnotationEditor, MovingTheSelectionStepByStep) {
  auto dot = editableMark(CounterShape{{98, 50}, 1});
  auto e = editorOver({dot});
  e.select(dot.id);
  // Each call is its own step, and 98 + 3 × 10 gives 128: a moved mark may leave the image, unlike
  // a crop. The move by zero that follows adds no step.
  for (int i = 0; i < 3; ++i) e.moveSelection(10, 0);
  e.moveSelection(0, 0);
  EXPECT_EQ(std::get<CounterShape>(e.selectedItem()->shape).center, (Point{128, 50}));  // not stopped at the edge
  EXPECT_EQ(e.history().undoStack.size(), 3u);
}

TEST(AnnotationEditor, TextCommands) {
  auto e = editorOver();
  EXPECT_FALSE(e.addText("   \n", {1, 1}));
  EXPECT_FALSE(e.canUndo());

  auto id = e.addText(" hello\n", {10, 20});
  ASSERT_TRUE(id);
  EXPECT_EQ(e.selection(), id);
  // Whitespace around the text is kept, and the starting width of 4 gives 3 × 4 + 12 = 24.
  EXPECT_EQ(std::get<TextShape>(e.selectedItem()->shape), (TextShape{{10, 20}, " hello\n", 24}));

  e.setText(" hello\n", *id);  // the same text: nothing
  EXPECT_EQ(e.history().undoStack.size(), 1u);
  e.setText("bye", *id);
  EXPECT_EQ(std::get<TextShape>(e.selectedItem()->shape).string, "bye");
  // Setting a blank text removes the mark and counts as the third step, after adding it and
  // changing it to "bye".
  e.setText(" \t", *id);
  EXPECT_TRUE(e.document().items.empty());
  EXPECT_FALSE(e.selection());
  EXPECT_EQ(e.history().undoStack.size(), 3u);
  e.undo();
  EXPECT_EQ(std::get<TextShape>(e.document().items.at(0).shape).string, "bye");

  e.setTool(Tool::text);
  e.pointerDown({50, 50}, 6);  // the window edits text itself
  EXPECT_FALSE(e.isDragging());
}

TEST(AnnotationEditor, AddingItemsIsOneStep) {
  auto e = editorOver({editableMark(CounterShape{{1, 1}, 1})});
  auto selected = e.document().items[0].id;
  e.select(selected);
  // The given 9s don't matter: the new counters follow the existing one as 2 and 3.
  e.addItems({editableMark(CounterShape{{2, 2}, 9}), editableMark(HighlightShape{{0, 0, 5, 5}}), editableMark(CounterShape{{3, 3}, 9})});
  EXPECT_EQ(counterNumbers(e.document()), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(e.history().undoStack.size(), 1u);
  EXPECT_EQ(e.selection(), selected);
  e.undo();
  EXPECT_EQ(e.document().items.size(), 1u);
  e.addItems({});  // records nothing, so redo survives
  EXPECT_TRUE(e.canRedo());
}

TEST(AnnotationEditor, UndoRedoAndANewEdit) {
  auto e = editorOver();
  e.setTool(Tool::highlight);
  drag(e, {0, 0}, {10, 10});
  drag(e, {20, 20}, {30, 30});
  e.undo();
  EXPECT_EQ(e.document().items.size(), 1u);
  EXPECT_TRUE(e.canRedo());
  e.redo();
  EXPECT_EQ(e.document().items.size(), 2u);
  e.undo();
  drag(e, {40, 40}, {50, 50});  // a new change forgets the redo
  EXPECT_FALSE(e.canRedo());
  e.redo();
  EXPECT_EQ(e.document().items.size(), 2u);
  e.undo();
  e.undo();
  EXPECT_TRUE(e.document().items.empty());
  e.undo();  // nothing left
  EXPECT_TRUE(e.document().items.empty());
  // The tool isn't part of the history, so undo and redo leave it alone.
  EXPECT_EQ(e.tool(), Tool::highlight);
}

TEST(AnnotationEditor, CallsThatDoNotFitTheStateAreIgnored) {
  auto e = editorOver({editableMark(HighlightShape{{0, 0, 50, 50}})});
  e.pointerDragged({5, 5}, false);
  e.pointerUp();
  e.setTool(Tool::rectangle);
  // This press starts a rectangle. Until its release a second press, a tool change, undo, deleting
  // and adding text are ignored, so the gesture still ends as one new mark and one step.
  e.pointerDown({60, 60}, 6);
  e.pointerDown({0, 0}, 6);   // a second press
  e.setTool(Tool::crop);      // a tool change during a drag
  e.undo();
  e.deleteSelection();
  EXPECT_FALSE(e.addText("x", {0, 0}));
  e.setColor(AnnotationColor::white);  // still stored for new marks
  EXPECT_EQ(e.tool(), Tool::rectangle);
  e.pointerDragged({80, 80}, false);
  e.pointerUp();
  ASSERT_EQ(e.document().items.size(), 2u);
  // The mark keeps the colour that was current at its press; white applies to the marks after it.
  EXPECT_EQ(e.document().items[1].style.color, AnnotationColor::red);
  EXPECT_EQ(e.style().color, AnnotationColor::white);
  EXPECT_EQ(e.history().undoStack.size(), 1u);
}

}  // namespace
}  // namespace pictrove
