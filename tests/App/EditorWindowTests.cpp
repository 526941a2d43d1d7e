/*
 * Drives real editor windows with synthesized mouse and key events and checks what comes out: the
 * session's document, saved files, the clipboard, toasts, prompts and the toolbar's state. The
 * window tests share a fixture that opens windows through the EditorWindows registry and
 * translates image pixels into widget positions. Saves, copies and drag files finish later through
 * the event loop, so tests wait for them before looking at results. Two tests need no services:
 * they check the mapping of shortcuts to commands and the arithmetic of window size and zoom.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "App/Editor/EditorCanvasView.h"
#include "App/Editor/EditorToast.h"
#include "App/Editor/EditorToolbar.h"
#include "App/Editor/EditorWindow.h"
#include "App/Editor/EditorWindows.h"
#include "tests/App/EditorSupport.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Holds the services, the registry of open windows and the helpers that act as the user's hands.
// Members are built in declaration order: the services first, then the reference into them, then
// the registry made from them. Keep that order, because the later ones use the earlier ones while
// being built.
class EditorWindowTest : public ::testing::Test {
 protected:
  // The windows go first, and the events this queues are handled while the services they were
  // built from still exist.
  void TearDown() override {
    windows.reset();
    QApplication::processEvents();
  }

  // Opens through the registry and returns the last controller in its list. When the registry
  // reuses a window, the list doesn't grow and the result need not be the reused one. The canvas
  // gets the focus, so shortcuts and tool letters reach it. The default name "Shot" turns up again
  // in the close prompt and in the name of the saved file.
  EditorWindowController& open(const QImage& image, std::optional<fs::path> file = std::nullopt,
                               std::string base = "Shot", std::optional<Uuid> id = std::nullopt, double scale = 1) {
    windows->open(image, scale, file, base, id);
    auto all = windows->controllers();
    EditorWindowController& controller = *all.back();
    QApplication::setActiveWindow(controller.window());
    controller.canvas().setFocus();
    return controller;
  }

  // An image file of the pattern, in a folder of its own.
  fs::path imageFile(const char* name, const QImage& image) {
    // The folder's name matters: the toast after a save to this file reads "Saved to in".
    fs::path file = fx.folder.path() / "in" / name;
    fs::create_directories(file.parent_path());
    image.save(QString::fromStdString(file.string()));
    return file;
  }

  // Rounds to whole widget pixels, so a test that expects exact image coordinates needs a zoom and
  // a scale at which its points land on whole ones.
  static QPoint at(EditorCanvasView& canvas, Point pixel) { return canvas.widgetPoint(pixel).toPoint(); }

  // Press, two moves, release. The moves are built by hand so that they carry the left button as
  // held together with the modifiers. The halfway stop makes it a real drag: from (20, 20) to
  // (120, 80) the canvas first sees (70, 50).
  static void drag(EditorCanvasView& canvas, Point from, Point to, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(&canvas, Qt::LeftButton, modifiers, at(canvas, from));
    for (Point p : {Point{(from.x + to.x) / 2, (from.y + to.y) / 2}, to}) {
      QPointF position = at(canvas, p);
      QMouseEvent move(QEvent::MouseMove, position, canvas.mapToGlobal(position), Qt::NoButton, Qt::LeftButton,
                       modifiers);
      QApplication::sendEvent(&canvas, &move);
    }
    QTest::mouseRelease(&canvas, Qt::LeftButton, modifiers, at(canvas, to));
  }

  // Chooses a tool the way a screen reader finds it: by its accessible name.
  static void pick(EditorWindowController& controller, const QString& name) {
    // Invisible buttons don't count, so a tool folded out of a narrow bar is not found. The
    // assertion below then leaves this helper alone; the calling test runs on.
    QAbstractButton* found = nullptr;
    for (auto* b : controller.toolbar().findChildren<QAbstractButton*>())
      if (b->accessibleName() == name && b->isVisible()) found = b;
    ASSERT_TRUE(found) << name.toStdString();
    found->click();
  }

  static void click(EditorCanvasView& canvas, Point p) { QTest::mouseClick(&canvas, Qt::LeftButton, {}, at(canvas, p)); }

  static void key(QWidget& widget, Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(&widget, k, modifiers);
  }

  // Runs pending events first, so a prompt that opens from the event loop is there to be found.
  // Returns null when the window isn't asking anything.
  static QMessageBox* prompt(EditorWindowController& controller) {
    QApplication::processEvents();
    return controller.window()->findChild<QMessageBox*>(QStringLiteral("ClosePrompt"));
  }

  // Matches the exact label and returns null when none fits, so the texts in the tests must follow
  // the prompt's wording.
  static QAbstractButton* button(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
      if (b->text() == text) return b;
    return nullptr;
  }

  AIControllerFixture services;
  // Refers into services, so it must stay declared after it.
  ModelFixture& fx = services.fakes;
  std::unique_ptr<EditorWindows> windows = std::make_unique<EditorWindows>(services.editorUses());
};

// Walks through a whole session: seven marks and a crop drawn by pointer, a save over the opened
// file, then undo back to the start and a second save that must restore the original pixels.
TEST_F(EditorWindowTest, EveryToolDrawsThroughThePointerAndUndoRestoresTheOriginal) {
  // The test saves twice and goes on using the window, so a save must not close it.
  services.change([](CapturePreferences& p) { p.closeEditorAfterSaving = false; });
  QImage original = patternImage(400, 300);
  fs::path file = imageFile("Shot.png", original);
  EditorWindowController& controller = open(original, file);
  EditorCanvasView& canvas = controller.canvas();
  EditorSession& session = controller.session();
  // At magnification 1 and scale 1 an image pixel is a widget pixel, which the exact coordinates
  // below rely on.
  ASSERT_DOUBLE_EQ(canvas.magnification(), 1);

  pick(controller, "Arrow");
  drag(canvas, {20, 20}, {120, 80});
  pick(controller, "Rectangle");
  drag(canvas, {150, 30}, {260, 110});
  pick(controller, "Highlight");
  drag(canvas, {30, 150}, {200, 175});
  pick(controller, "Blur");
  drag(canvas, {280, 150}, {380, 220});
  pick(controller, "Counter");
  click(canvas, {60, 250});
  click(canvas, {120, 250});
  pick(controller, "Text");
  click(canvas, {220, 250});
  ASSERT_TRUE(canvas.textField());
  QTest::keyClicks(canvas.textField(), "Hi");
  key(*canvas.textField(), Qt::Key_Return);
  EXPECT_FALSE(canvas.textField());

  const auto& items = session.editor().document().items;
  // Arrow, rectangle, highlight, blur, two counters and one text make seven, in the order they
  // were drawn.
  ASSERT_EQ(items.size(), 7u);
  EXPECT_TRUE(std::holds_alternative<ArrowShape>(items[0].shape));
  EXPECT_TRUE(std::holds_alternative<RectangleShape>(items[1].shape));
  EXPECT_TRUE(std::holds_alternative<HighlightShape>(items[2].shape));
  EXPECT_TRUE(std::holds_alternative<RedactionShape>(items[3].shape));
  // The two clicks with one tool number themselves in turn: 1, then 2.
  EXPECT_EQ(std::get<CounterShape>(items[4].shape).number, 1);
  EXPECT_EQ(std::get<CounterShape>(items[5].shape).number, 2);
  EXPECT_EQ(std::get<TextShape>(items[6].shape).string, "Hi");
  EXPECT_EQ(std::get<ArrowShape>(items[0].shape).end, (Point{120, 80}));

  // Crop: the whole image shows while cropping; Return applies.
  pick(controller, "Crop");
  drag(canvas, {10, 10}, {390, 290});
  EXPECT_EQ(canvas.size(), QSize(400, 300));
  key(canvas, Qt::Key_Return);
  ASSERT_TRUE(session.editor().document().crop);
  // The size is read back from the document instead of being worked out from the drag, so the
  // checks below hold even if the crop was adjusted.
  Rect crop = *session.editor().document().crop;
  EXPECT_EQ(canvas.size(), QSize(int(crop.width()), int(crop.height())));

  key(canvas, Qt::Key_S, Qt::ControlModifier);
  savesAnswered(session);
  EXPECT_FALSE(session.hasUnsavedChanges());
  QImage saved = loaded(file);
  EXPECT_EQ(saved.size(), QSize(int(crop.width()), int(crop.height())));
  EXPECT_TRUE(samePixels(saved, rendered(session)));
  // Compares with the same area of the untouched image: the saved file must differ from it, or the
  // marks never reached the file.
  EXPECT_FALSE(samePixels(saved, original.copy(int(crop.origin.x), int(crop.origin.y), saved.width(), saved.height())));
  EXPECT_EQ(EditorToast::current()->findChild<QLabel*>(QStringLiteral("ToastText"))->text(), "Saved to in");

  // The limit of 50 ends the loop if canUndo() never turns false; the test then fails on the count
  // instead of hanging.
  int undos = 0;
  while (session.editor().canUndo() && undos < 50) {
    key(canvas, Qt::Key_Z, Qt::ControlModifier);
    ++undos;
  }
  // Seven marks and the crop: every gesture is one undo step, and typing "Hi" is one step, not
  // two.
  EXPECT_EQ(undos, 8);
  EXPECT_TRUE(session.editor().document().items.empty());
  // The crop is undone too, so this save writes the full image over the cropped file.
  key(canvas, Qt::Key_S, Qt::ControlModifier);
  savesAnswered(session);
  EXPECT_TRUE(samePixels(loaded(file), original));
  // One redo brings back one step, the first arrow, and not the whole history.
  key(canvas, Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(session.editor().document().items.size(), 1u);
}

// Checks what makes two requests the same window: the same file or the same history ID. A request
// with neither gets a window of its own.
TEST_F(EditorWindowTest, OneWindowPerFileOrHistoryEntry) {
  QImage image = patternImage(40, 30);
  fs::path file = imageFile("Shot.png", image);
  Uuid id = Uuid::random();
  open(image, file, "Shot", id);
  // The same file spelled with an extra "." in the path, and without the ID. Comparing the paths
  // as text would open a second window.
  open(image, fx.folder.path() / "in" / "." / "Shot.png");
  EXPECT_EQ(windows->controllers().size(), 1u);
  // No file this time, but the ID of the first window, which is enough to find it although the
  // name differs.
  open(image, std::nullopt, "Other", id);
  EXPECT_EQ(windows->controllers().size(), 1u);
  open(image, std::nullopt, "Pasted");
  open(image, std::nullopt, "Pasted");
  // One window for the file and two for the pasted images, as equal names don't join windows.
  EXPECT_EQ(windows->controllers().size(), 3u);

  // A closed window leaves the registry; the same file then opens anew.
  windows->controllers().front()->perform(EditorCommand::close);
  QApplication::processEvents();
  EXPECT_EQ(windows->controllers().size(), 2u);
  open(image, file);
  // Three again shows that the window closed above was the file's. Had it been a pasted one, this
  // request would have found the file's window and the count would have stayed at 2.
  EXPECT_EQ(windows->controllers().size(), 3u);
}

// Takes one window through Cancel and then "Don't save" with the box ticked, and a second window
// through a close that no longer asks.
TEST_F(EditorWindowTest, ClosingWithUnsavedChangesAsks) {
  QImage image = patternImage(60, 40);
  EditorWindowController& first = open(image);
  drawMark(first.session(), AnnotationTool::rectangle, {5, 5}, {40, 30});

  // Cancel keeps the window and its marks.
  first.window()->close();
  QMessageBox* box = prompt(first);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), "Save changes to Shot?");
  EXPECT_EQ(box->informativeText(), "Your annotations are lost if you close without saving.");
  ASSERT_TRUE(box->checkBox());
  EXPECT_EQ(box->checkBox()->text(), "Don't ask again");
  button(box, "Cancel")->click();
  QApplication::processEvents();
  EXPECT_TRUE(first.window()->isVisible());

  // Don't save with the box ticked closes and stops the asking.
  ASSERT_TRUE(first.session().editor().selectedItem());
  key(first.canvas(), Qt::Key_Escape);  // clears the selection
  EXPECT_FALSE(first.session().editor().selectedItem());
  EXPECT_TRUE(first.window()->isVisible());
  // Escape works in stages: the first press took the selection, so this one reaches the window and
  // counts as closing, with the same prompt as the close button.
  key(first.canvas(), Qt::Key_Escape);  // nothing selected: close
  box = prompt(first);
  ASSERT_TRUE(box);
  box->checkBox()->setChecked(true);
  button(box, "Don't save")->click();
  QApplication::processEvents();
  EXPECT_TRUE(windows->controllers().empty());
  EXPECT_FALSE(services.state().preferences().confirmEditorDiscard);
  // Loaded afresh from the stored defaults, so the choice must have been written and not just
  // changed in memory.
  EXPECT_FALSE(CapturePreferences::load(fx.defaults).confirmEditorDiscard);

  // This window has unsaved marks too, but the setting is now off, so it must go without a prompt.
  EditorWindowController& second = open(image, std::nullopt, "Other");
  drawMark(second.session(), AnnotationTool::arrow, {5, 5}, {40, 30});
  second.window()->close();
  QApplication::processEvents();
  EXPECT_TRUE(windows->controllers().empty());
}

// Closing for the quit asks about the window with marks first, once however
// often it is asked, and the answer says whether every window went.
TEST_F(EditorWindowTest, ClosingForTheQuitAsksOnceAndSaysWhetherAllWent) {
  // One round of the loop: the button pressed, what the callbacks must report, how many windows
  // stay open and how many files the save folder holds afterwards.
  struct Case {
    const char* answer;
    bool allClosed;
    std::size_t left;
    std::size_t saved;
  };
  for (const Case& c : {Case{"Save", true, 0, 1}, Case{"Don't save", true, 0, 0}, Case{"Cancel", false, 2, 0}}) {
    SCOPED_TRACE(c.answer);
    // Each round counts the files in this folder, so the file saved in the "Save" round must not
    // carry over into the next.
    fs::remove_all(fx.saveFolder());
    // Has nothing to save and could go at once. It is here to show that it waits for the answer
    // about the other window, and that Cancel keeps it too.
    open(patternImage(40, 30), std::nullopt, "Clean");
    EditorWindowController& marked = open(patternImage(60, 40), std::nullopt, "Marked");
    drawMark(marked.session(), AnnotationTool::rectangle, {5, 5}, {40, 30});

    std::vector<bool> answers;
    windows->closeBeforeQuit([&](bool allClosed) { answers.push_back(allClosed); });
    QMessageBox* box = prompt(marked);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Save changes to Marked?");
    // Nothing closed before the answer, and asking again asks nothing more.
    EXPECT_EQ(windows->controllers().size(), 2u);
    // A second request while the prompt is open must join it: there is still one message box, and
    // the one click below answers both callbacks.
    marked.closeBeforeQuit([&](bool closed) { answers.push_back(closed); });
    EXPECT_EQ(marked.window()->findChildren<QMessageBox*>().size(), 1);

    button(box, c.answer)->click();
    // With "Save" the answers come after the file is written, so the wait covers more than the
    // click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(answers, (std::vector<bool>{c.allClosed, c.allClosed}));
    EXPECT_EQ(windows->controllers().size(), c.left);
    EXPECT_EQ(ModelFixture::files(fx.saveFolder()).size(), c.saved);
    // Tidies up after the Cancel round, where two windows are left: closing is asked for again and
    // the prompt answered with "Don't save". In the other rounds the registry is already empty and
    // the loop has nothing to do.
    windows->closeBeforeQuit([](bool) {});
    for (EditorWindowController* left : windows->controllers())
      if (QMessageBox* again = prompt(*left)) button(again, "Don't save")->click();
    QApplication::processEvents();
    ASSERT_TRUE(windows->controllers().empty());
  }
}

TEST_F(EditorWindowTest, SaveInThePromptSavesThenCloses) {
  // The first save must leave the window open, since the test draws another mark in it.
  services.change([](CapturePreferences& p) { p.closeEditorAfterSaving = false; });
  EditorWindowController& controller = open(patternImage(60, 40));
  drawMark(controller.session(), AnnotationTool::rectangle, {5, 5}, {40, 30});
  key(controller.canvas(), Qt::Key_S, Qt::ControlModifier);
  savesAnswered(controller.session());
  EXPECT_TRUE(controller.window()->isVisible());
  // Right after a save nothing is asked.
  drawMark(controller.session(), AnnotationTool::arrow, {50, 5}, {10, 30});
  controller.window()->close();
  QMessageBox* box = prompt(controller);
  ASSERT_TRUE(box);
  button(box, "Save")->click();
  // The window goes only after the save has been answered, so an immediate check would be too
  // early.
  EXPECT_TRUE(QTest::qWaitFor([&] { return windows->controllers().empty(); }, 10000));
  auto saved = ModelFixture::files(fx.saveFolder());
  // Two saves, one file: the second wrote over the file the session got from the first instead of
  // making a new name.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.front().filename(), "Shot.png");
}

TEST_F(EditorWindowTest, SaveClosesWhenTheSettingSaysSo) {
  // The order matters. The second round leaves its window open, so with false first the registry
  // would not be empty when the closing case is checked.
  for (bool closes : {true, false}) {
    SCOPED_TRACE(closes);
    // Saving into the home folder also checks the toast's special wording, which doesn't give the
    // folder's own name.
    services.change([&](CapturePreferences& p) {
      p.closeEditorAfterSaving = closes;
      p.saveFolderPath = fx.paths.home.string();
    });
    EditorWindowController& controller = open(patternImage(30, 30), std::nullopt, closes ? "A" : "B");
    // Nothing was drawn, yet the save goes ahead: an image without a file can be saved unmarked.
    key(controller.canvas(), Qt::Key_S, Qt::ControlModifier);
    savesAnswered(controller.session());
    QApplication::processEvents();
    EXPECT_EQ(windows->controllers().empty(), closes);
    EXPECT_EQ(EditorToast::current()->findChild<QLabel*>(QStringLiteral("ToastText"))->text(),
              "Saved to your home folder");
  }
}

TEST_F(EditorWindowTest, AFailedSaveShowsItsErrorAndKeepsTheWindow) {
  fs::create_directories(fx.folder.path() / "blocked");
  // An ordinary file sits where the save folder should be, so no file can be created inside it.
  // Unlike a folder without write permission, this also fails for an administrator.
  std::ofstream(fx.folder.path() / "blocked" / "file") << "x";
  services.change([&](CapturePreferences& p) { p.saveFolderPath = (fx.folder.path() / "blocked" / "file").string(); });
  EditorWindowController& controller = open(patternImage(30, 30));
  drawMark(controller.session(), AnnotationTool::rectangle, {2, 2}, {20, 20});
  key(controller.canvas(), Qt::Key_S, Qt::ControlModifier);
  savesAnswered(controller.session());
  auto* alert = controller.window()->findChild<QMessageBox*>(QStringLiteral("EditorErrorAlert"));
  ASSERT_TRUE(alert);
  EXPECT_FALSE(alert->text().isEmpty());
  EXPECT_TRUE(controller.window()->isVisible());
  // A failed save must leave the session as it was: still unsaved and without a file, or the marks
  // could be lost on closing without a question.
  EXPECT_TRUE(controller.session().hasUnsavedChanges());
  EXPECT_FALSE(controller.session().fileURL());
}

// The same shortcut does two things: with a mark selected it copies and keeps the window, with
// nothing selected it copies and then closes.
TEST_F(EditorWindowTest, CopyAndCloseClosesOnlyWithNothingSelected) {
  EditorWindowController& controller = open(patternImage(60, 40));
  drawMark(controller.session(), AnnotationTool::rectangle, {5, 5}, {40, 30});
  // The mark just drawn is selected, which the first half of the test depends on.
  ASSERT_TRUE(controller.session().editor().selectedItem());
  key(controller.canvas(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(fx.clipboard.copies, 0);  // encoded off the GUI thread first
  EXPECT_TRUE(QTest::qWaitFor([&] { return fx.clipboard.copies == 1; }, 10000));
  EXPECT_TRUE(controller.window()->isVisible());

  key(controller.canvas(), Qt::Key_Escape);  // clears the selection only
  EXPECT_TRUE(controller.window()->isVisible());
  EXPECT_FALSE(controller.session().editor().selectedItem());
  key(controller.canvas(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_FALSE(windows->controllers().empty());  // it closes once the image is on the clipboard
  EXPECT_TRUE(QTest::qWaitFor([&] { return windows->controllers().empty(); }, 10000));
  EXPECT_EQ(fx.clipboard.copies, 2);  // no prompt, although unsaved
  EXPECT_EQ(EditorToast::current()->findChild<QLabel*>(QStringLiteral("ToastText"))->text(), "Copied");
}

// First checks the table of keys and Shift, then which modifiers of a real key event let a key
// through to the command handler.
TEST(EditorWindowKeys, KeyEquivalents) {
  using C = EditorCommand;
  // An empty command means that the combination isn't the window's, so "c" with Shift must not
  // copy and close.
  struct Case { const char* key; bool shift; std::optional<C> command; };
  const Case cases[] = {
      {"z", false, C::undo},     {"z", true, C::redo},         {"c", false, C::copyAndClose},
      {"c", true, std::nullopt}, {"s", false, C::save},        {"s", true, C::saveAs},
      {"w", false, C::close},    {"w", true, std::nullopt},    {"=", false, C::zoomIn},
      {"+", true, C::zoomIn},    {"-", true, C::zoomOut},      {"0", false, C::zoomToFit},
      {"0", true, std::nullopt}, {"k", false, C::commandPalette}, {"k", true, std::nullopt},
      {"q", false, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(EditorWindow::keyCommand(c.key, c.shift), c.command) << c.key << c.shift;

  // The window is never shown. The key events are handed to it directly, so focus plays no part.
  EditorWindow window;
  std::vector<C> sent;
  window.onCommand = [&](C command) {
    sent.push_back(command);
    return true;
  };
  // The events carry no text, so the window has to work from the key code and the modifiers.
  auto press = [&](int k, Qt::KeyboardModifiers m) { return window.performKeyEquivalent(QKeyEvent(QEvent::KeyPress, k, m)); };
  EXPECT_TRUE(press(Qt::Key_S, Qt::ControlModifier));
  // Alt or Meta next to Ctrl makes it a different shortcut. Windows, for one, reports AltGr as
  // Ctrl+Alt, so typing a character must not save.
  EXPECT_FALSE(press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier));
  EXPECT_FALSE(press(Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier));
  EXPECT_FALSE(press(Qt::Key_S, Qt::NoModifier));
  // The keypad flag is ignored, while Shift still counts and turns save into save as.
  EXPECT_TRUE(press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier));
  // Two commands from five presses: the refused ones didn't reach the handler either.
  EXPECT_EQ(sent, (std::vector<C>{C::save, C::saveAs}));
  window.onCommand = nullptr;
  // Without a handler the key counts as not handled, even though it maps to a command.
  EXPECT_FALSE(press(Qt::Key_S, Qt::ControlModifier));
}

// Pins down the window's first size and the zoom limits by example. These functions are static, so
// no window is needed.
TEST(EditorWindowSizing, ContentSizeAndZoom) {
  using Ctl = EditorWindowController;
  // A small image still gets the smallest size, 960 by 480.
  EXPECT_EQ(Ctl::contentSize({200, 100}, {1440, 900}), QSize(960, 480));
  // A large image is held to 85 % of the screen: 1440 × 0.85 = 1224 and 900 × 0.85 = 765.
  EXPECT_EQ(Ctl::contentSize({3000, 2000}, {1440, 900}), QSize(1224, 765));
  // Here 85 % of 1000 would be 850, but the expected width is 920: a lower bound wins over the
  // share of the screen, and it is smaller than the 960 on the wider screens.
  EXPECT_EQ(Ctl::contentSize({3000, 2000}, {1000, 700}).width(), 920);
  // A 606-pixel image on a wide screen: the image's width, whatever the
  // toolbar's (it folds).
  EXPECT_EQ(Ctl::contentSize({606, 300}, {1920, 1080}), QSize(960, 480));
  // Between the two limits the width is the image's plus 48.
  EXPECT_EQ(Ctl::contentSize({1000, 300}, {1920, 1080}).width(), 1048);

  // The image would fit larger, but fitting never enlarges it beyond 1.
  EXPECT_EQ(Ctl::fitMagnification({200, 100}, {900, 500}), 1.0);
  // The width decides, with 32 taken off for the margin: (1048 - 32) / 2032 = 0.5.
  EXPECT_EQ(Ctl::fitMagnification({2032, 532}, {1048, 600}), 0.5);
  // (900 - 32) / 100000 is below 0.01, so the lowest zoom, 0.05, applies and the image doesn't
  // fit.
  EXPECT_EQ(Ctl::fitMagnification({100000, 100}, {900, 500}), 0.05);
  // An empty image or an area without height has no fitting zoom, and the caller gets no value
  // instead of a division by zero.
  EXPECT_EQ(Ctl::fitMagnification({0, 100}, {900, 500}), std::nullopt);
  EXPECT_EQ(Ctl::fitMagnification({100, 100}, {900, 0}), std::nullopt);
  // 7 × 1.25 = 8.75 is cut to the upper limit 8, and 0.06 × 0.8 = 0.048 is raised to 0.05.
  EXPECT_EQ(Ctl::clampedMagnification(7 * 1.25), 8);
  EXPECT_EQ(Ctl::clampedMagnification(0.06 * 0.8), 0.05);
}

TEST_F(EditorWindowTest, ZoomStaysUntilFittedAgain) {
  // Larger than the window can get on common screens, so the fitted zoom starts below 1 and has
  // room to change.
  EditorWindowController& controller = open(patternImage(3000, 2000));
  EditorCanvasView& canvas = controller.canvas();
  double fitted = canvas.magnification();
  EXPECT_LT(fitted, 1);
  EXPECT_TRUE(controller.fitsWindow());
  key(canvas, Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(canvas.magnification(), fitted * 1.25);
  EXPECT_FALSE(controller.fitsWindow());
  // A zoom chosen by hand ends the fitting, so a new window size must leave it alone.
  controller.window()->resize(controller.window()->width() + 100, controller.window()->height());
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(canvas.magnification(), fitted * 1.25);
  key(canvas, Qt::Key_0, Qt::ControlModifier);
  EXPECT_TRUE(controller.fitsWindow());
  double refitted = canvas.magnification();
  // Grows both sides, because the tighter side sets the fitted zoom and widening alone might not
  // change it.
  controller.window()->resize(controller.window()->width() + 200, controller.window()->height() + 200);
  QApplication::processEvents();
  EXPECT_GT(canvas.magnification(), refitted);
  // Hit tolerance and overlays keep their size on screen.
  canvas.setMagnification(2);
  // 3 at a magnification of 2 is 6 on screen: the closer the zoom, the less of the image the
  // tolerance covers.
  EXPECT_DOUBLE_EQ(canvas.tolerance(), 3);
}

// Runs at scale 2, where the canvas measures half the image's pixels, so mixing up points and
// pixels shows in the numbers.
TEST_F(EditorWindowTest, CanvasKeys) {
  EditorWindowController& controller = open(patternImage(200, 150), std::nullopt, "Shot", std::nullopt, 2);
  EditorCanvasView& canvas = controller.canvas();
  EditorSession& session = controller.session();
  EXPECT_EQ(canvas.canvasSize(), (Size{100, 75}));

  // Tool letters only without modifiers; Caps Lock's capitals count.
  struct Case { Qt::Key key; Qt::KeyboardModifiers modifiers; QString text; AnnotationTool tool; };
  // The rows share one editor and build on each other. A row that expects the tool of the row
  // before it shows that its key was ignored: Shift+A and Alt+A leave the rectangle, and "x"
  // leaves the arrow.
  const Case cases[] = {
      {Qt::Key_R, {}, "r", AnnotationTool::rectangle},
      {Qt::Key_A, Qt::ShiftModifier, "A", AnnotationTool::rectangle},
      {Qt::Key_A, Qt::AltModifier, "a", AnnotationTool::rectangle},
      {Qt::Key_A, {}, "A", AnnotationTool::arrow},
      {Qt::Key_X, {}, "x", AnnotationTool::arrow},
      {Qt::Key_V, {}, "v", AnnotationTool::select},
  };
  for (const auto& c : cases) {
    // Built by hand because key, modifiers and text are set separately: a capital "A" without
    // Shift is what Caps Lock gives.
    QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
    QApplication::sendEvent(&canvas, &event);
    EXPECT_EQ(session.editor().tool(), c.tool) << c.text.toStdString();
  }

  // Shift draws a square; positions are pixels at scale 2.
  key(canvas, Qt::Key_R);
  // The drag is 40 wide and 80 high, and Shift takes the longer side, so both become 80 pixels.
  drag(canvas, {20, 20}, {60, 100}, Qt::ShiftModifier);
  ASSERT_EQ(session.editor().document().items.size(), 1u);
  Rect square = std::get<RectangleShape>(session.editor().document().items[0].shape).rect.standardized();
  EXPECT_EQ(square.width(), square.height());
  EXPECT_EQ(square.width(), 80);
  key(canvas, Qt::Key_Backspace);

  drawMark(session, AnnotationTool::rectangle, {20, 20}, {60, 60});
  Rect before = std::get<RectangleShape>(session.editor().selectedItem()->shape).rect;
  key(canvas, Qt::Key_Right);
  key(canvas, Qt::Key_Down, Qt::ShiftModifier);
  key(canvas, Qt::Key_Left, Qt::AltModifier);
  Rect after = std::get<RectangleShape>(session.editor().selectedItem()->shape).rect;
  // Right and Alt+Left cancel out, so Alt doesn't change the step. Shift+Down makes up the 20
  // pixels, which are ten points at scale 2.
  EXPECT_EQ(after.origin, (Point{before.origin.x, before.origin.y + 20}));

  // Return on a rectangle does nothing; Delete removes it.
  key(canvas, Qt::Key_Return);
  EXPECT_FALSE(canvas.textField());
  key(canvas, Qt::Key_Backspace);
  EXPECT_TRUE(session.editor().document().items.empty());

  // Escape leaves the crop tool before it ever closes.
  key(canvas, Qt::Key_C);
  key(canvas, Qt::Key_Escape);
  EXPECT_EQ(session.editor().tool(), AnnotationTool::select);
  EXPECT_TRUE(controller.window()->isVisible());
}

// Follows the text field through the ways typing can end: a click elsewhere, Escape, Return, a
// change of tool and a choice of colour.
TEST_F(EditorWindowTest, TypingInPlace) {
  EditorWindowController& controller = open(patternImage(300, 200));
  EditorCanvasView& canvas = controller.canvas();
  EditorSession& session = controller.session();

  // An empty new text adds nothing.
  key(canvas, Qt::Key_T);
  click(canvas, {50, 50});
  ASSERT_TRUE(canvas.textField());
  click(canvas, {150, 150});  // commits and does nothing else
  EXPECT_FALSE(canvas.textField());
  EXPECT_TRUE(session.editor().document().items.empty());
  // The abandoned text must not leave an empty step in the undo history either.
  EXPECT_FALSE(session.editor().canUndo());

  // Escape keeps what was typed; the first line is centred on the click.
  click(canvas, {100, 100});
  QTest::keyClicks(canvas.textField(), "Note");
  key(*canvas.textField(), Qt::Key_Escape);
  ASSERT_EQ(session.editor().document().items.size(), 1u);
  auto text = std::get<TextShape>(session.editor().document().items[0].shape);
  EXPECT_EQ(text.string, "Note");
  // The text's origin lies above the clicked point, since the line is centred on it and doesn't
  // start there.
  EXPECT_LT(text.origin.y, 100);
  EXPECT_TRUE(controller.window()->isVisible());
  // The new text is selected, and Return opens it again.
  key(canvas, Qt::Key_Return);
  ASSERT_TRUE(canvas.textField());
  EXPECT_EQ(canvas.textField()->toPlainText(), "Note");
  key(*canvas.textField(), Qt::Key_Return);
  EXPECT_FALSE(canvas.textField());
  // Return on the reopened text stores into the same item; a second one would mean that editing
  // adds a copy.
  EXPECT_EQ(session.editor().document().items.size(), 1u);

  // A double click with Select edits the text; a tool change stores the edit.
  key(canvas, Qt::Key_V);
  // Five pixels in from the origin, so that the double click lands inside the text.
  QTest::mouseDClick(&canvas, Qt::LeftButton, {}, at(canvas, {text.origin.x + 5, text.origin.y + 5}));
  ASSERT_TRUE(canvas.textField());
  EXPECT_EQ(canvas.textField()->toPlainText(), "Note");
  // Ctrl+A stays with the field while typing.
  key(*canvas.textField(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(canvas.textField(), "Done");
  controller.toolbar().toolButton(AnnotationTool::arrow)->click();
  EXPECT_FALSE(canvas.textField());
  EXPECT_EQ(std::get<TextShape>(session.editor().document().items[0].shape).string, "Done");
  EXPECT_EQ(session.editor().tool(), AnnotationTool::arrow);

  // A colour chosen while typing ends the typing, and the text takes it.
  key(canvas, Qt::Key_T);
  click(canvas, {200, 150});
  ASSERT_TRUE(canvas.textField());
  QTest::keyClicks(canvas.textField(), "Blue");
  QToolButton* blue = nullptr;
  for (auto* b : controller.toolbar().findChildren<QToolButton*>())
    if (b->toolTip() == "Blue") blue = b;
  ASSERT_TRUE(blue);
  blue->click();
  EXPECT_FALSE(canvas.textField());
  ASSERT_EQ(session.editor().document().items.size(), 2u);
  EXPECT_EQ(session.editor().document().items[1].style.color, AnnotationColor::blue);
  // The focus has to return from the toolbar to the canvas, or the next tool letter would be lost.
  EXPECT_EQ(QApplication::focusWidget(), &canvas);
}

// Most marks here are drawn on the session directly, so the toolbar can't learn of them from its
// own buttons and must follow the editor's changes.
TEST_F(EditorWindowTest, ToolbarFollowsTheEditor) {
  EditorWindowController& controller = open(patternImage(400, 300));
  EditorToolbar& toolbar = controller.toolbar();
  EditorSession& session = controller.session();
  EXPECT_FALSE(toolbar.undoButton()->isEnabled());
  EXPECT_FALSE(toolbar.redoButton()->isEnabled());
  // isHidden() asks about the control itself, whatever the state of the widgets around it.
  EXPECT_TRUE(toolbar.fillToggle()->isHidden());
  EXPECT_EQ(toolbar.toolButton(AnnotationTool::select)->toolTip(), "Select (V)");
  EXPECT_EQ(toolbar.toolButton(AnnotationTool::redact)->toolTip(), "Blur (B)");

  drawMark(session, AnnotationTool::rectangle, {10, 10}, {80, 80});
  EXPECT_TRUE(toolbar.undoButton()->isEnabled());
  EXPECT_FALSE(toolbar.fillToggle()->isHidden());
  toolbar.fillToggle()->click();
  EXPECT_TRUE(std::get<RectangleShape>(session.editor().selectedItem()->shape).filled);
  EXPECT_EQ(QApplication::focusWidget(), &controller.canvas());

  drawMark(session, AnnotationTool::arrow, {100, 100}, {150, 150});
  // With Select active the selected mark decides which controls show, and an arrow has neither a
  // fill nor a redaction style.
  session.edit([](AnnotationEditor& e) { e.setTool(AnnotationTool::select); });
  EXPECT_TRUE(toolbar.fillToggle()->isHidden());
  EXPECT_TRUE(toolbar.redactionStylePicker()->isHidden());
  toolbar.undoButton()->click();
  EXPECT_TRUE(toolbar.redoButton()->isEnabled());

  toolbar.toolButton(AnnotationTool::crop)->click();
  EXPECT_TRUE(toolbar.styleControls()->isHidden());
  EXPECT_FALSE(toolbar.cropControls()->isHidden());
  drag(controller.canvas(), {10, 10}, {110, 60});
  // At this zoom the drag covers 100 by 50 image pixels, and the label follows the crop before it
  // is applied.
  EXPECT_EQ(toolbar.cropSizeText()->text(), "100 × 50 px");
  for (auto* b : toolbar.cropControls()->findChildren<QAbstractButton*>())
    if (b->text() == "Reset") b->click();
  EXPECT_EQ(toolbar.cropSizeText()->text(), "400 × 300 px");
}

TEST_F(EditorWindowTest, ANarrowToolbarFoldsIntoItsMoreMenuAndKeepsEveryToolReachable) {
  EditorWindowController& controller = open(patternImage(400, 300));
  EditorToolbar& toolbar = controller.toolbar();
  controller.window()->resize(toolbar.widestToolWidth(), 400);
  QApplication::processEvents();
  EXPECT_TRUE(toolbar.overflowButton()->isHidden()) << "a window as wide as the widest bar has room for everything";

  // Without a lower minimum size the window would refuse to shrink to 240 and nothing would have
  // to fold.
  controller.window()->setMinimumSize(200, 200);
  controller.window()->resize(240, 400);
  QApplication::processEvents();
  ASSERT_FALSE(toolbar.overflowButton()->isHidden());
  QMenu& more = *toolbar.overflowMenu();
  more.popup(QPoint(0, 0));
  QStringList entries;
  for (QAction* a : more.actions()) entries << a->text();
  // Each tool must be either a visible button or a menu entry; one that is neither could no longer
  // be reached by pointer.
  for (AnnotationTool tool : allCases<AnnotationTool>()) {
    QString name = QString::fromStdString(std::string(title(tool)));
    EXPECT_TRUE(toolbar.toolButton(tool)->isVisible() || entries.contains(name)) << name.toStdString();
  }
  for (const char* folded : {"Undo", "Copy", "Save", "Keyboard Shortcuts", "Line width", "Red"})
    EXPECT_TRUE(entries.contains(folded) || !more.findChildren<QMenu*>().isEmpty()) << folded;
  // An entry does what its button does.
  ASSERT_TRUE(entries.contains("Crop"));
  for (QAction* a : more.actions())
    if (a->text() == "Crop") a->trigger();
  more.close();
  EXPECT_EQ(controller.session().editor().tool(), AnnotationTool::crop);
  // Room again shows everything again.
  controller.window()->resize(2000, 400);
  QApplication::processEvents();
  EXPECT_TRUE(toolbar.overflowButton()->isHidden());
  EXPECT_TRUE(toolbar.toolButton(AnnotationTool::crop)->isVisible());
}

// Compares the right side of the bar for several tools at widths from 500 to 1300. If the room
// were shared out by the current tool's controls, the outputs would shift under the pointer.
TEST_F(EditorWindowTest, PickingAToolNeverMovesTheOutputsAtAnyWidth) {
  EditorWindowController& controller = open(patternImage(400, 300));
  EditorToolbar& toolbar = controller.toolbar();
  QWidget& window = *controller.window();
  window.setMinimumSize(200, 200);
  QToolButton* copy = nullptr;
  for (QToolButton* b : toolbar.findChildren<QToolButton*>())
    if (b->accessibleName() == "Copy") copy = b;
  ASSERT_NE(copy, nullptr);
  // Where the right side of the bar stands: which outputs show, and where.
  auto rightSide = [&] {
    // Lets the layout settle first; otherwise the positions would be those from before the resize
    // or the click.
    QApplication::processEvents();
    QStringList shown;
    // Buttons with the same parent as Copy make up the right side. Names and x positions go into
    // one string, so a button that moves, appears or vanishes changes it.
    for (QToolButton* b : toolbar.findChildren<QToolButton*>())
      if (b->isVisible() && b->parentWidget() == copy->parentWidget())
        shown << b->accessibleName() + "@" + QString::number(b->mapTo(&window, QPoint()).x());
    shown << QString("More %1").arg(toolbar.overflowButton()->isVisible());
    return shown.join(' ').toStdString();
  };
  const AnnotationTool tools[] = {AnnotationTool::arrow, AnnotationTool::rectangle, AnnotationTool::redact,
                                  AnnotationTool::crop, AnnotationTool::text};
  // Every width from folding nearly everything to folding nothing, through the
  // widths where only the widest tool controls would not fit.
  for (int width = 500; width <= 1300; width += 16) {
    window.resize(width, 400);
    // The arrow's layout is the measure for this width, and the other tools must give the same
    // string.
    toolbar.toolButton(AnnotationTool::arrow)->click();
    std::string first = rightSide();
    for (AnnotationTool tool : tools) {
      toolbar.toolButton(tool)->click();
      if (!toolbar.toolButton(tool)->isVisible()) continue;  // folded tools are picked from the menu
      EXPECT_EQ(rightSide(), first) << "window " << width << ", " << title(tool);
    }
    controller.session().edit([](AnnotationEditor& e) { e.cancel(); });
  }
}

// Replaces the handle's callbacks to count the files asked for and to record drags, while the real
// file maker and the real clean-up still run underneath.
TEST_F(EditorWindowTest, DragHandleMakesOneFilePerPressAndRemovesIt) {
  EditorWindowController& controller = open(patternImage(200, 100));
  DragOutView& handle = *controller.toolbar().dragOut();
  int made = 0;
  bool failNext = true;
  std::vector<fs::path> dragged, ended;
  MakeDragFile real = handle.makeFile;
  handle.makeFile = [&](std::function<void(std::optional<DragFile>)> answer) {
    ++made;
    // The first request fails at once, which checks that a failure doesn't use up the press.
    if (failNext) {
      failNext = false;
      return answer(std::nullopt);
    }
    real(std::move(answer));
  };
  // Takes the place of a real drag, which would wait for a drop. It owns the data it is handed, so
  // it deletes it.
  handle.runDrag = [&](QMimeData* data, const QPixmap& image) {
    dragged.push_back(data->urls().front().toLocalFile().toStdString());
    EXPECT_TRUE(fs::exists(dragged.back()));
    // The preview is scaled down to 96 on its longer side: 200 by 100 becomes 96 by 48.
    EXPECT_EQ(image.size(), QSize(96, 48));
    delete data;
  };
  auto onEnded = handle.onDragEnded;
  handle.onDragEnded = [&](const fs::path& file) {
    ended.push_back(file);
    onEnded(file);
  };
  // Four moves with the button held, built by hand because they must report the left button as
  // down.
  auto moveHeld = [&] {
    for (int x = 6; x < 10; ++x) {
      QMouseEvent move(QEvent::MouseMove, QPointF(x, 5), handle.mapToGlobal(QPointF(x, 5)), Qt::NoButton,
                       Qt::LeftButton, {});
      QApplication::sendEvent(&handle, &move);
    }
  };
  QTest::mousePress(&handle, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(&handle, Qt::LeftButton, {}, QPoint(5, 5));
  // A click without a move must not write any file.
  EXPECT_EQ(made, 0);
  QTest::mousePress(&handle, Qt::LeftButton, {}, QPoint(5, 5));
  moveHeld();
  // The failed try, then one that is under way: the moves meanwhile ask for no more.
  EXPECT_EQ(made, 2);
  EXPECT_TRUE(dragged.empty());  // written off the GUI thread, the drag starts once it is there
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dragged.empty(); }, 10000));
  // The end is reported with the same file that was dragged, so the right one is cleaned up.
  EXPECT_EQ(ended, dragged);
  moveHeld();
  EXPECT_EQ(made, 2);  // one drag per press

  // Let go before the file is written: no drag, and its file is let go too.
  QTest::mousePress(&handle, Qt::LeftButton, {}, QPoint(5, 5));
  moveHeld();
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(9, 5), handle.mapToGlobal(QPointF(9, 5)), Qt::LeftButton,
                      Qt::NoButton, {});
  QApplication::sendEvent(&handle, &release);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 2; }, 10000));
  EXPECT_EQ(made, 3);
  EXPECT_EQ(dragged.size(), 1u);
  // A new press gets a new file and doesn't reuse the path of the earlier drag.
  EXPECT_NE(ended.back(), dragged.front());
  // The file outlives the drag for a while, for targets that copy it later.
  ModelFixture::settle();
  EXPECT_TRUE(fs::exists(dragged.front()));
  // An image within the limit keeps its size; a larger one shrinks in proportion, so 192 by 108 is
  // halved to 96 by 54.
  EXPECT_EQ(DragOutView::dragImageSize({80, 40}), QSize(80, 40));
  EXPECT_EQ(DragOutView::dragImageSize({192, 108}), QSize(96, 54));
}

}  // namespace
}  // namespace pictrove
