/*
 * These tests run the area and window pickers without a real pointer, by sending synthetic mouse
 * and key events to their overlay views. Some work on a single AreaOverlayView and catch its
 * `onFinish`; others start a whole picker over one or two displays and catch the answer callback,
 * where an empty optional means cancelled. Display rectangles and the starting pointer count y
 * upwards from the bottom of the main display, while views, overlay geometry and window rectangles
 * count it downwards, so several expected values are flipped by the main display's height of 300.
 * The last test checks how a pill is sized from its text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "App/Capture/AreaOverlayView.h"
#include "App/Capture/AreaPicker.h"
#include "App/Capture/GlassMagnifier.h"
#include "App/Capture/GlassPill.h"
#include "App/Capture/OverlayWindow.h"
#include "App/Capture/WindowOverlayView.h"
#include "App/Capture/WindowPicker.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

// Scale 2 over 400 by 300 points matches the 800 by 600 pixel image the views below are given.
const DisplayInfo display{1, Rect(0, 0, 400, 300), 2};

// Presses, moves and releases in the view's own coordinates. The move is built by hand so that it
// can state the held left button and the modifiers, which tell a drag from a hover.
void drag(QWidget& view, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::mousePress(&view, Qt::LeftButton, modifiers, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), view.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                   modifiers);
  QApplication::sendEvent(&view, &move);
  QTest::mouseRelease(&view, Qt::LeftButton, modifiers, to);
}

TEST(AreaPicker, ADragPicksItsRectangleAndAClickTheWholeDisplay) {
  struct Case {
    const char* name;
    QPoint from, to;
    Qt::KeyboardModifiers modifiers;
    Rect picked;
  };
  // A drag counts from 4 points on each side: 4 by 4 is kept, while 3 by 200 falls back to the
  // whole display, as a click does. Past the edge the area is cut to the display, so 300, 200 to
  // 900, 900 leaves 100 by 100. With Shift the drag of 100 by 40 has only 60 points left before
  // the right edge at 400, and it must stay square, so both sides become 60.
  const Case cases[] = {
      {"drag", {10, 20}, {110, 70}, Qt::NoModifier, Rect(10, 20, 100, 50)},
      {"smallest usable drag", {10, 20}, {14, 24}, Qt::NoModifier, Rect(10, 20, 4, 4)},
      {"too thin a drag", {10, 20}, {13, 220}, Qt::NoModifier, Rect(0, 0, 400, 300)},
      {"click", {50, 50}, {50, 50}, Qt::NoModifier, Rect(0, 0, 400, 300)},
      {"drag off the display", {300, 200}, {900, 900}, Qt::NoModifier, Rect(300, 200, 100, 100)},
      {"square from 60 points before the edge", {340, 100}, {440, 140}, Qt::ShiftModifier, Rect(340, 100, 60, 60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AreaOverlayView view(display, patternImage(800, 600), AreaPurpose::screenshot);
    view.resize(400, 300);
    std::optional<Rect> picked;
    view.onFinish = [&](Rect r) { picked = r; };
    drag(view, c.from, c.to, c.modifiers);
    EXPECT_EQ(picked, c.picked);
  }
}

// Return and Space take what a release of the button would, as Escape
// cancels: the area dragged so far, or under a pointer at rest the whole
// display; with no pointer over the display there is nothing to take.
TEST(AreaPicker, ReturnAndSpaceTakeWhatTheButtonsReleaseWould) {
  struct Case {
    const char* name;
    std::optional<QPoint> hover;
    std::optional<std::pair<QPoint, QPoint>> dragging;
    Qt::Key key;
    std::optional<Rect> picked;
  };
  const Case cases[] = {
      {"Return while dragging", std::nullopt, std::pair{QPoint(10, 20), QPoint(110, 70)}, Qt::Key_Return,
       Rect(10, 20, 100, 50)},
      {"Space while dragging", std::nullopt, std::pair{QPoint(10, 20), QPoint(110, 70)}, Qt::Key_Space,
       Rect(10, 20, 100, 50)},
      {"Enter under a pointer at rest", QPoint(50, 50), std::nullopt, Qt::Key_Enter, Rect(0, 0, 400, 300)},
      {"Return with the pointer elsewhere", std::nullopt, std::nullopt, Qt::Key_Return, std::nullopt},
      {"another key", QPoint(50, 50), std::nullopt, Qt::Key_A, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AreaOverlayView view(display, patternImage(800, 600), AreaPurpose::screenshot);
    view.resize(400, 300);
    std::optional<Rect> picked;
    int finished = 0;
    view.onFinish = [&](Rect r) {
      picked = r;
      ++finished;
    };
    // The move without a button puts the pointer over the view. Cases that skip both this and the
    // drag leave the view without a pointer, and Return then has nothing to take.
    if (c.hover) {
      QMouseEvent hover(QEvent::MouseMove, QPointF(*c.hover), view.mapToGlobal(QPointF(*c.hover)), Qt::NoButton,
                        Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(&view, &hover);
    }
    // The button stays down here, so the key arrives in the middle of the drag.
    if (c.dragging) {
      QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, c.dragging->first);
      QMouseEvent move(QEvent::MouseMove, QPointF(c.dragging->second), view.mapToGlobal(QPointF(c.dragging->second)),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&view, &move);
    }
    QTest::keyClick(&view, c.key);
    EXPECT_EQ(picked, c.picked);
    // The button let go after the key takes nothing more.
    if (c.dragging) QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, c.dragging->second);
    // Counting the calls catches a second finish from the late release, which comparing `picked`
    // alone would miss.
    EXPECT_EQ(finished, c.picked ? 1 : 0);
  }
}

TEST(AreaPicker, TheGlassShowsSizeHintAndLoupe) {
  AreaOverlayView view(display, patternImage(800, 600), AreaPurpose::screenshot);
  view.resize(400, 300);
  // Qt reports a child as visible only once its parent is shown, so the pill and magnifier checks
  // need this.
  view.show();
  QMouseEvent hover(QEvent::MouseMove, QPointF(100, 100), view.mapToGlobal(QPointF(100, 100)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &hover);
  EXPECT_TRUE(view.hintPill().isVisible());
  EXPECT_EQ(view.hintPill().text(), AreaOverlayView::hint(AreaPurpose::screenshot));
  EXPECT_FALSE(view.sizePill().isVisible());
  ASSERT_TRUE(view.magnifier().isVisible());
  EXPECT_EQ(view.magnifier().image().size(), QSize(15, 15));
  // The loupe sits 16 points right of and below the pointer: 100 + 16 = 116. The coordinates
  // beside it are in pixels, so point 100 reads as 200 at scale 2.
  EXPECT_EQ(view.magnifier().geometry(), QRect(116, 116, 128, 128));
  EXPECT_EQ(view.coordinatesPill().text(), "200, 200");

  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  // Fractional positions show that the size is scaled before it is rounded: 100.4 by 50.6 points
  // is 200.8 by 101.2 pixels, shown as 201 × 101. Rounding the points first would give 200 × 102.
  QMouseEvent move(QEvent::MouseMove, QPointF(110.4, 60.6), view.mapToGlobal(QPointF(110.4, 60.6)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &move);
  EXPECT_TRUE(view.sizePill().isVisible());
  EXPECT_EQ(view.sizePill().text(), "201 \u00D7 101");
  EXPECT_FALSE(view.hintPill().isVisible());
}

// Before the pointer moves, each picker already says what it picks for and
// how to cancel; each says something of its own.
TEST(AreaPicker, EachPurposeSaysWhatItWillDoFromTheStart) {
  QStringList hints;
  for (AreaPurpose purpose : {AreaPurpose::screenshot, AreaPurpose::recording, AreaPurpose::scrolling,
                              AreaPurpose::captureText, AreaPurpose::explainError, AreaPurpose::sendToAgent,
                              AreaPurpose::windowAsArea}) {
    AreaOverlayView view(display, patternImage(800, 600), purpose);
    view.resize(400, 300);
    view.show();
    EXPECT_TRUE(view.hintPill().isVisible());
    EXPECT_EQ(view.hintPill().text(), AreaOverlayView::hint(purpose));
    EXPECT_TRUE(view.hintPill().text().endsWith("Esc cancels.")) << view.hintPill().text().toStdString();
    hints << view.hintPill().text();
  }
  // Seven purposes must leave seven texts; two that shared a hint would shrink the list.
  hints.removeDuplicates();
  EXPECT_EQ(hints.size(), 7);
}

TEST(AreaPicker, EscapeOrARightClickCancelsOnceAndClosesEveryOverlay) {
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "escape" : "right click");
    AreaPicker picker;
    int answers = 0;
    // Starts filled, so that finding it empty later proves the callback delivered the cancel.
    std::optional<AreaSelection> answer = AreaSelection{};
    std::vector<DisplayInfo> displays{DisplayInfo{1, Rect(0, 0, 400, 300), 1}, DisplayInfo{2, Rect(400, 0, 200, 100), 1}};
    picker.pick(displays, {{1, patternImage(400, 300)}}, AreaPurpose::screenshot, Rect(0, 0, 400, 300), {450, 50},
                [&](std::optional<AreaSelection> s) {
                  ++answers;
                  answer = s;
                });
    ASSERT_EQ(picker.windows().size(), 2u);
    QWidget* second = picker.windows()[1]->content();
    // The second display is 100 high and stands on the same bottom line as the first, so its top
    // in Qt's coordinates is 300 - 0 - 100 = 200.
    EXPECT_EQ(picker.windows()[1]->geometry(), QRect(400, 200, 200, 100));
    if (escape) QTest::keyClick(second, Qt::Key_Escape);
    else QTest::mouseClick(second, Qt::RightButton);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(picker.windows().empty());
    // A finish that comes after the cancel must not reach the callback again.
    picker.finish(AreaSelection{});
    EXPECT_EQ(answers, 1);
  }
}

TEST(AreaPicker, APickCarriesItsDisplayAndStill) {
  AreaPicker picker;
  std::optional<AreaSelection> answer;
  QImage still = patternImage(200, 100, 5);
  std::vector<DisplayInfo> displays{DisplayInfo{1, Rect(0, 0, 400, 300), 1}, DisplayInfo{2, Rect(400, 0, 200, 100), 1}};
  // The pointer starts on display 1 and only display 2 has a still, so the answer has to come from
  // the overlay that was clicked.
  picker.pick(displays, {{2, still}}, AreaPurpose::screenshot, Rect(0, 0, 400, 300), {10, 10},
              [&](std::optional<AreaSelection> s) { answer = s; });
  QTest::mouseClick(picker.windows()[1]->content(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->display.id, 2u);
  // The rectangle is relative to its own display: the whole of display 2 starts at 0, 0 and not at
  // 400, 0.
  EXPECT_EQ(answer->rect, Rect(0, 0, 200, 100));
  ASSERT_TRUE(answer->frozenImage);
  EXPECT_EQ(*answer->frozenImage, still);
}

TEST(WindowPicker, HighlightsTheWindowUnderThePointerEverywhereAndPicksOnClick) {
  WindowCandidate front{10, Rect(50, 50, 100, 80), 0, 1, "Editor", "notes.txt", 1};
  WindowCandidate back{11, Rect(0, 0, 300, 200), 0, 1, "Browser", std::nullopt, 1};
  WindowCandidate ours{12, Rect(0, 0, 400, 300), 0, 4242, "Pictrove", "Settings", 1};
  WindowCandidate tiny{13, Rect(200, 200, 30, 30), 0, 1, "Tiny", std::nullopt, 1};
  std::vector<DisplayInfo> displays{DisplayInfo{1, Rect(0, 0, 400, 300), 1}, DisplayInfo{2, Rect(400, 0, 200, 100), 1}};
  WindowPicker picker;
  std::optional<WindowCandidate> picked;
  int answers = 0;
  // The list runs from front to back. `ours` comes first and covers the whole display, but its
  // owner 4242 equals the number passed here, so it is passed over. At 60, 60 both `front` and
  // `back` contain the pointer, and the earlier one wins.
  picker.pick(displays, {}, {ours, front, back, tiny}, 4242, Rect(0, 0, 400, 300), {60, 240},
              [&](std::optional<WindowCandidate> w) {
                ++answers;
                picked = w;
              });
  auto view = [&](std::size_t i) { return static_cast<WindowOverlayView*>(picker.windows()[i]->content()); };
  // The pointer starts over `front` (Quartz y = 300 − 240).
  EXPECT_EQ(view(0)->highlighted(), front);
  EXPECT_EQ(view(1)->highlighted(), front);
  EXPECT_EQ(view(0)->label().text(), "Editor: notes.txt   100 \u00D7 80");

  // At 10, 10 the pointer has left `front`, which starts at 50, 50, and is still inside `back`.
  // The move goes to the first view, yet the second must show the new highlight as well. With no
  // title, the label has just the application's name and the size.
  QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view(0), &move);
  EXPECT_EQ(view(1)->highlighted(), back);
  EXPECT_EQ(view(0)->label().text(), "Browser   300 \u00D7 200");

  // The point lies below `back`, which ends at y 200, so the 30 by 30 window is the only other
  // candidate there. It is too small to be picked, and the click leaves the picker waiting for an
  // answer.
  QTest::mouseClick(view(0), Qt::LeftButton, Qt::NoModifier, QPoint(210, 210));  // the tiny window: bare desktop
  EXPECT_EQ(answers, 0);
  QTest::mouseClick(view(0), Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(picked, front);
}

// Return or Space takes the highlighted window, as a click on it does.
TEST(WindowPicker, ReturnOrSpaceTakesTheHighlightedWindow) {
  WindowCandidate front{10, Rect(50, 50, 100, 80), 0, 1, "Editor", "notes.txt", 1};
  std::vector<DisplayInfo> displays{DisplayInfo{1, Rect(0, 0, 400, 300), 1}};
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    WindowPicker picker;
    // Collecting the answers in a list checks with one comparison that there was exactly one and
    // that it was `front`.
    std::vector<std::optional<WindowCandidate>> answers;
    picker.pick(displays, {}, {front}, 4242, Rect(0, 0, 400, 300), {60, 240},
                [&](std::optional<WindowCandidate> w) { answers.push_back(w); });
    auto* view = static_cast<WindowOverlayView*>(picker.windows()[0]->content());
    ASSERT_EQ(view->highlighted(), front);
    QTest::keyClick(view, key);
    EXPECT_EQ(answers, std::vector<std::optional<WindowCandidate>>{front}) << key;
  }
}

TEST(GlassPill, IsTheTextRoundedUpPlusTwiceThePadding) {
  QWidget parent;
  GlassPill pill({8, 4}, &parent);
  QFont font = QApplication::font();
  QSizeF text = QFontMetricsF(font).size(Qt::TextSingleLine, "1280 × 720");
  // Each side of the text is rounded up before the padding is added twice: 2 × 8 = 16 across and 2
  // × 4 = 8 down. Rounding down could leave the pill a fraction too narrow for its text.
  EXPECT_EQ(pill.sizeFor("1280 × 720", font),
            QSize(int(std::ceil(text.width())) + 16, int(std::ceil(text.height())) + 8));
}

}  // namespace
}  // namespace pictrove
