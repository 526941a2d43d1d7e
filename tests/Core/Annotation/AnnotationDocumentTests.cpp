/*
 * Checks the rules AnnotationDocument keeps for its marks and crop, and the two stacks of
 * EditHistory. The document renumbers its counters on construction, adding, removing and updating,
 * so a counter's number follows from its place in items and the number passed in is overwritten.
 * Later items lie on top, which decides the mark a hit test returns. EditHistory is handed the
 * current state on undo and redo and gives back the one to show.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Core/Annotation/AnnotationDocument.h"
#include "Core/Annotation/EditHistory.h"
#include "tests/Core/Annotation/AnnotationFixtures.h"

namespace pictrove {
namespace {

AnnotationItem mark(AnnotationShape shape) { return {Uuid::random(), std::move(shape), {}}; }
AnnotationItem counter(std::int64_t number) { return mark(CounterShape{{10, 10}, number}); }

TEST(AnnotationDocument, ScaleIsAlwaysPositive) {
  struct Case { double given; double kept; };
  // NaN has its own row because its ordered comparisons are all false, so a plain test for zero or
  // less would let it through.
  const Case cases[] = {{0, 1}, {-2, 1}, {std::nan(""), 1}, {2, 2}, {0.5, 0.5}};
  for (const auto& c : cases) EXPECT_EQ(AnnotationDocument({10, 10}, c.given, {}, {}).scale, c.kept) << c.given;
}

TEST(AnnotationDocument, CountersFollowItemOrder) {
  auto arrow = mark(ArrowShape{{0, 0}, {5, 5}});
  AnnotationDocument doc({100, 100}, 1, {counter(5), arrow, counter(5), counter(9)}, {});
  EXPECT_EQ(counterNumbers(doc), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(doc.items[1], arrow);

  doc.add(counter(42));
  EXPECT_EQ(counterNumbers(doc), (std::vector<std::int64_t>{1, 2, 3, 4}));
  doc.remove(doc.items[0].id);
  EXPECT_EQ(counterNumbers(doc), (std::vector<std::int64_t>{1, 2, 3}));

  // A stale number takes its position's.
  auto stale = doc.items[2];
  // The arrow is now first, so index 2 holds the second counter: 77 turns into 2, while the new
  // centre is kept.
  std::get<CounterShape>(stale.shape).number = 77;
  std::get<CounterShape>(stale.shape).center = {1, 2};
  doc.update(stale);
  EXPECT_EQ(doc.items[2].id, stale.id);
  EXPECT_EQ(std::get<CounterShape>(doc.items[2].shape), (CounterShape{{1, 2}, 2}));

  auto before = doc;
  // Neither id below is in the document. An unknown id changes nothing, and update doesn't add the
  // mark.
  doc.update(counter(1));
  doc.remove(Uuid::random());
  EXPECT_EQ(doc, before);
  EXPECT_FALSE(doc[Uuid::random()]);
}

TEST(AnnotationDocument, HitTestFindsTheTopmostMark) {
  FakeTextMeasurer fonts;
  auto under = mark(HighlightShape{{40, 40, 20, 20}});
  auto hollow = mark(RectangleShape{{0, 0, 100, 100}, false});
  auto over = mark(HighlightShape{{45, 45, 5, 5}});
  AnnotationDocument doc({100, 100}, 1, {under, hollow, over}, {});
  EXPECT_EQ(doc.item({47, 47}, 0, fonts)->id, over.id);
  EXPECT_EQ(doc.item({55, 55}, 0, fonts)->id, under.id);  // through the hollow rectangle
  EXPECT_EQ(doc.item({1, 50}, 0, fonts)->id, hollow.id);
  EXPECT_FALSE(doc.item({20, 20}, 0, fonts));
  EXPECT_FALSE(AnnotationDocument({100, 100}, 1, {}, {}).item({1, 1}, 5, fonts));
}

TEST(AnnotationDocument, NormalizedCrop) {
  const AnnotationDocument doc({100, 80}, 1, {}, {});
  struct Case { Rect drawn; std::optional<Rect> crop; };
  // The edges are rounded, not the size: x runs from 10.4 to 30.6, which become 10 and 31, so the
  // width is 21 although 20.2 was drawn. Edges beyond the image are cut to it, and a crop that
  // ends up empty or covers the whole image gives no value.
  const Case cases[] = {
      {{10.4, 10.5, 20.2, 20.0}, Rect(10, 11, 21, 20)},
      {{30.6, 30.5, -20.2, -20.0}, Rect(10, 11, 21, 20)},  // drawn from bottom-right
      {{90, 70, 40, 40}, Rect(90, 70, 10, 10)},
      {{-5, -5, 200, 200}, std::nullopt},
      {{0, 0, 100, 80}, std::nullopt},
      {{5.1, 0, 0.3, 10}, std::nullopt},  // both edges go to 5
      {{5.2, 0, 0.6, 10}, Rect(5, 0, 1, 10)},
      {{-0.5, 0, 10, 10}, Rect(0, 0, 10, 10)},
      {{200, 200, 10, 10}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(doc.normalizedCrop(c.drawn), c.crop) << c.drawn.origin.x;
}

TEST(AnnotationVocabulary, RawValuesAndTitles) {
  AnnotationColor color{};
  EXPECT_FALSE(fromString("Red", color));
  EXPECT_FALSE(fromString(" red", color));
  ASSERT_TRUE(fromString("purple", color));
  EXPECT_EQ(title(color), "Purple");
  EXPECT_TRUE(prefersDarkText(AnnotationColor::yellow));
  EXPECT_FALSE(prefersDarkText(AnnotationColor::orange));
  EXPECT_EQ(AnnotationStyle{}.fontSize(), 24);
}

TEST(EditHistory, BoundedUndoAndRedo) {
  for (int limit : {0, -5}) EXPECT_EQ(EditHistory<char>(limit).limit, 1);

  EditHistory<char> history(3);
  for (char state : {'a', 'b', 'c', 'd'}) history.record(state);
  EXPECT_EQ(history.undoStack, (std::vector<char>{'b', 'c', 'd'}));
  // undo pushes the state it is given onto the redo stack and returns the newest recorded one;
  // redo does the reverse. Recording 'f' further down then empties the redo stack.
  EXPECT_EQ(history.undo('e'), 'd');
  EXPECT_EQ(history.redoStack, (std::vector<char>{'e'}));
  EXPECT_EQ(history.redo('d'), 'e');
  EXPECT_EQ(history.undo('e'), 'd');
  history.record('f');
  EXPECT_FALSE(history.canRedo());
  EXPECT_EQ(history.undoStack, (std::vector<char>{'b', 'c', 'f'}));

  EditHistory<char> empty(3);
  EXPECT_EQ(empty.undo('x'), std::nullopt);
  EXPECT_EQ(empty, EditHistory<char>(3));
  empty.record('a');
  EXPECT_EQ(empty.redo('b'), std::nullopt);
}

TEST(EditHistory, StacksTogetherNeverExceedTheLimit) {
  EditHistory<int> history(2);
  int current = 0;
  const char* script = "rrruuurdrruddudrurr";  // record, undo, redo
  // The first three records leave {1, 2}, as 0 falls out. Two undos empty that stack and put 3 and
  // 2 on the redo stack, and the third finds nothing. The total can't grow past the limit because
  // undo and redo take one state for each they store, and a record clears the redo stack.
  for (const char* step = script; *step; ++step) {
    if (*step == 'r') {
      history.record(current);
      ++current;
    } else if (*step == 'u') {
      if (auto s = history.undo(current)) current = *s;
    } else {
      if (auto s = history.redo(current)) current = *s;
    }
    EXPECT_LE(history.undoStack.size() + history.redoStack.size(), 2u) << step - script;
  }
}

}  // namespace
}  // namespace pictrove
