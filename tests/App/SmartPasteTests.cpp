/*
 * Copies captures through the model and checks the Markdown link that reaches a fake clipboard,
 * then pastes that link through a fake keyboard. Page readings don't finish by themselves: the
 * reader queues each request in the fixture's `reads`, and a test completes one by calling its
 * stored callback. A test can therefore look at the link both before and after the text is known.
 * The paste runs on the event loop, so tests wait for its effects instead of checking straight
 * after the call.
 */
#include <gtest/gtest.h>

#include <deque>
#include <fstream>

#include <QLabel>
#include <QTest>

#include "App/Shell/DesktopService.h"
#include "App/AI/CapturePageReader.h"
#include "App/History/HistoryService.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Palette/CommandPalette.h"
#include "App/SmartPaste/SmartPasteController.h"
#include "App/Capture/CaptureService.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Answers when the test says so.
struct HeldPageReader final : CapturePageReader {
  // Not owned: it points at the fixture's queue, so requests from separate readers end up in one
  // place.
  std::deque<std::pair<fs::path, std::function<void(PageReading)>>>* pending;
  explicit HeldPageReader(std::deque<std::pair<fs::path, std::function<void(PageReading)>>>& queue)
      : pending(&queue) {}
  void read(const fs::path& path, std::function<void(PageReading)> done) override {
    pending->emplace_back(path, std::move(done));
  }
};

PageReading pageReading(const std::string& text) {
  RecognizedLine line;
  line.text = text;
  return {PageReading::Outcome::read, RecognizedPage({line})};
}

class SmartPasteFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before this fixture's first `f.model()` call, so whatever the model makes on the way
    // already gets the held reader.
    f.makePageReader = [this] { return std::make_unique<HeldPageReader>(reads); };
    f.model().desktopService().beepSound = [this] { ++beeps; };
    f.change([](CapturePreferences& p) {
      p.smartPaste = true;
      p.ai.copyText = true;
    });
  }

  CaptureItem shot(const std::string& name, CaptureKind kind = CaptureKind::screenshot) {
    fs::path file = f.saveFolder() / name;
    fs::create_directories(file.parent_path());
    // A recording is only the text "movie" under the given name, so it serves tests that never
    // decode it.
    if (kind == CaptureKind::recording) std::ofstream(file) << "movie";
    else patternImage(20, 10).save(QString::fromStdString(file.string()));
    CaptureItem item;
    item.id = Uuid::random();
    item.url = file;
    item.kind = kind;
    item.isSaved = true;
    item.scale = 1;
    return item;
  }

  ModelFixture f;
  // Declared after `f` and so destroyed before it: callbacks a test never ran are dropped while
  // the model still exists.
  std::deque<std::pair<fs::path, std::function<void(PageReading)>>> reads;
  int beeps = 0;
};

TEST_F(SmartPasteFlow, ACopiedScreenshotOffersMarkdownNamedAfterTheFileUntilItsTextIsRead) {
  CaptureItem item = shot("Shot (1).png");
  f.model().capture().copy(item);
  ASSERT_TRUE(f.clipboard.markdown);
  EXPECT_FALSE(f.clipboard.png.isEmpty());
  std::string link = f.clipboard.markdown();
  EXPECT_EQ(link.substr(0, 12), "![Shot (1)](");
  // The space and both parentheses of "Shot (1).png" must be percent-encoded, since a raw space
  // would break the link's destination.
  EXPECT_NE(link.find("Shot%20%281%29.png)"), std::string::npos) << link;

  ASSERT_EQ(reads.size(), 1u);
  reads.front().second(pageReading("Build   failed\nline [2]"));
  // The same function now gives another title, so it is worked out when asked, not at the copy.
  // Runs of spaces and the newline become one space, and the brackets are escaped so they can't
  // close the title early.
  EXPECT_EQ(f.clipboard.markdown().substr(0, 27), "![Build failed line \\[2\\]](");
}

TEST_F(SmartPasteFlow, NothingIsAddedWithSmartPasteOffOrForARecording) {
  f.model().capture().copy(shot("Clip.mp4", CaptureKind::recording));
  EXPECT_FALSE(f.clipboard.markdown);
  f.change([](CapturePreferences& p) { p.smartPaste = false; });
  f.model().capture().copy(shot("Shot.png"));
  EXPECT_FALSE(f.clipboard.markdown);
  // Switching smart paste off stops the reading too, although `copyText` stays on.
  EXPECT_TRUE(reads.empty());
}

TEST_F(SmartPasteFlow, PasteWaitsForTheModifiersThenTypesTheCopiedLink) {
  CaptureItem item = shot("Shot.png");
  f.model().capture().copy(item);
  reads.front().second(pageReading("hello"));
  f.keyboard.held = HotkeyModifiers::option() | HotkeyModifiers::command();
  // Hides the fixture's `reads` from here on, so the queued reading has to be answered above.
  int reads = 0;
  f.keyboard.onRead = [&] {
    if (++reads == 5) f.keyboard.held = {};
  };
  f.model().smartPaste().pasteAsMarkdown();
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.keyboard.pastes == 1; }, 2000));
  EXPECT_TRUE(f.keyboard.heldAtPaste.front().isEmpty());
  EXPECT_EQ(f.clipboard.markdownText.substr(0, 9), "![hello](");
  // Leaves time for a wrongly repeated paste to show up.
  QTest::qWait(100);
  EXPECT_EQ(f.keyboard.pastes, 1);
}

// The modifiers let go before the shortcut's letter: the paste waits for the
// letter too, since until it is up the shortcut's grab takes what is typed.
TEST_F(SmartPasteFlow, PasteWaitsForTheShortcutsLetterAfterTheModifiers) {
  f.model().capture().copy(shot("Shot.png"));
  reads.front().second(pageReading("hello"));
  f.keyboard.keyDown = true;
  int reads = 0;
  f.keyboard.onRead = [&] {
    if (++reads == 5) f.keyboard.keyDown = false;
  };
  f.model().smartPaste().pasteAsMarkdown();
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.keyboard.pastes == 1; }, 2000));
  ASSERT_EQ(f.keyboard.keyDownAtPaste.size(), 1u);
  EXPECT_FALSE(f.keyboard.keyDownAtPaste.front());
  // The letter comes up at the fifth look at the keyboard, so fewer looks would mean the paste
  // didn't wait.
  EXPECT_GE(reads, 5);
}

TEST_F(SmartPasteFlow, ModifiersHeldOverASecondStillEndInAPaste) {
  f.model().capture().copy(shot("Shot.png"));
  f.keyboard.held = HotkeyModifiers::option() | HotkeyModifiers::command();
  f.model().smartPaste().pasteAsMarkdown();
  // Read ahead isn't done: the reading now gets three seconds; let it fail.
  ASSERT_EQ(reads.size(), 2u);
  // The back entry is the paste's own request; the copy's stays unanswered. An empty reading makes
  // the title fall back to the file name, "Shot".
  reads.back().second(PageReading{});
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.keyboard.pastes == 1; }, 3000));
  EXPECT_EQ(f.clipboard.markdownText.substr(0, 8), "![Shot](");
}

TEST_F(SmartPasteFlow, AfterAnotherCopyTheNewestCaptureIsPasted) {
  f.model().capture().copy(shot("Copied.png"));
  CaptureItem newest = shot("Newest.mp4", CaptureKind::recording);
  f.model().historyService().remember(newest.historyEntry(f.now));
  // The clipboard no longer holds the copied link, so the paste turns to the history, where only
  // the recording was remembered. With `canPost` false no key press can be sent, and the toast
  // asks for it instead.
  f.clipboard.holds = false;
  f.keyboard.canPost = false;
  f.model().smartPaste().pasteAsMarkdown();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !f.clipboard.markdownText.empty(); }, 1000));
  // A recording's link is no image, and no text is read for it.
  EXPECT_EQ(f.clipboard.markdownText.substr(0, 9), "[Newest](");
  EXPECT_EQ(f.model().desktopService().toast().currentMessage(), "Markdown copied, press Ctrl+V");
  EXPECT_EQ(f.keyboard.pastes, 0);
}

TEST_F(SmartPasteFlow, NothingToPasteBeepsAndSaysSo) {
  f.model().smartPaste().pasteAsMarkdown();
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(f.model().desktopService().toast().currentMessage(), "Copy or take a capture first.");
}

}  // namespace
}  // namespace pictrove
