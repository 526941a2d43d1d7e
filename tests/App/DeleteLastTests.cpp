/*
 * Tests deleting the newest capture and undoing it, on real files, with a trash can that can be
 * made to fail and a clock the tests set. A test puts captures into History with remembered(),
 * calls deleteLast() and in most cases undoDelete(), then checks the files, the History entries,
 * the words shown and the number of beeps. The controller is built on first use and kept for the
 * rest of the test, so the undo reaches the same object that did the delete.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QLabel>

#include "App/DeleteLast/DeleteLastController.h"
#include "App/History/HistoryService.h"
#include "App/DeleteLast/UndoNote.h"
#include "App/SendToAgent/AgentToast.h"
#include "Platform/Fake/FakeDesktopNotifications.h"
#include "tests/App/CaptureServiceFixture.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, so comparing with bytes that aren't empty
// also checks that the file exists.
std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folders are made first because an ofstream creates none. A file already there is
// overwritten, and the temporary stream closes at the end of its statement, so the bytes can be
// read back at once.
void writeFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Reads the label's tool tip, not its text. With no note or no label the result is a null string,
// so a comparison with a sentence fails rather than crashes.
QString noteText() {
  QWidget* note = UndoNote::current();
  auto* label = note ? note->findChild<QLabel*>(QStringLiteral("UndoNoteText")) : nullptr;
  return label ? label->toolTip() : QString();
}

class DeleteLast : public ::testing::Test {
 protected:
  void SetUp() override {
    fx.change([](CapturePreferences& p) { p.deleteLastCapture = true; });
  }
  // The note is reached through static functions, not the fixture, so one left up could be found
  // by the next test, where current() may have to be null.
  void TearDown() override { UndoNote::hide(); }

  // A saved screenshot (or recording) with History's copy, newest first.
  HistoryEntry remembered(const fs::path& file, const std::optional<fs::path>& copy = std::nullopt,
                          CaptureKind kind = CaptureKind::screenshot) {
    // The bytes carry the file's name, so a capture is still known after a move: Shot.png that
    // comes back as "Shot 2.png" holds "shot Shot.png".
    writeFile(file, "shot " + file.filename().string());
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = file.string();
    entry.kind = kind;
    entry.date = f.now;
    if (copy) {
      writeFile(*copy, bytesOf(file));
      entry.copyPath = copy->string();
    }
    CaptureHistory history = fx.history();
    // The front is the newest place. Two captures remembered without moving the clock have the
    // same date, so here their place in the list tells them apart.
    history.entries.insert(history.entries.begin(), entry);
    fx.historyService().setHistory(history);
    return entry;
  }

  // Delete Last Capture alone, on the capture service's fixture; what the
  // cards would dismiss is no test's concern here.
  DeleteLastController& controller() {
    if (!controller_) {
      DeleteLastController::Hooks hooks;
      // Reads f.now at each call, so a test can move the time on after the controller was built.
      hooks.now = [this] { return f.now; };
      hooks.beep = [this] { ++beeps; };
      controller_ = std::make_unique<DeleteLastController>(fx.state(), f.paths, fx.historyService(), fx.capture(),
                                                           f.trashCan, fx.toast, fx.windows, std::move(hooks));
    }
    return *controller_;
  }

  CaptureServiceFixture fx;
  // Refers into fx, so it has to be declared after it.
  ModelFixture& f = fx.fakes;
  int beeps = 0;
  // Declared last and so destroyed first, before the fixture whose state and services it was
  // given.
  std::unique_ptr<DeleteLastController> controller_;
};

TEST_F(DeleteLast, TrashesTheFileAndItsCopyAndUndoPutsBothBack) {
  HistoryEntry older = remembered(f.saveFolder() / "Older.png");
  HistoryEntry entry = remembered(f.saveFolder() / "Shot.png", f.paths.historyFolder() / "Shot.png");
  controller().deleteLast();

  EXPECT_EQ(f.trashed, (std::vector<fs::path>{entry.path, *entry.copyPath}));
  EXPECT_FALSE(fs::exists(entry.path));
  ASSERT_EQ(fx.history().entries.size(), 1u);
  EXPECT_EQ(fx.history().entries.front().id, older.id);
  ASSERT_TRUE(ModelFixture::settleFiles());
  // Loaded from the store rather than taken from memory, so the deletion must have been saved as
  // well.
  EXPECT_EQ(fx.historyService().store().load().entries.size(), 1u);
  EXPECT_EQ(noteText(), "Deleted Shot");
  // A fixed size, which a tiling desktop (sway) floats.
  ASSERT_NE(UndoNote::current(), nullptr);
  EXPECT_EQ(UndoNote::current()->minimumSize(), UndoNote::current()->maximumSize());

  // Still in time. Undo works after 4.9 seconds and is refused after 5.5 in a later test, so the
  // limit lies between the two.
  f.now = f.now.adding(4.9);
  controller().undoDelete();
  EXPECT_EQ(beeps, 0);
  EXPECT_EQ(bytesOf(entry.path), "shot Shot.png");
  EXPECT_EQ(bytesOf(*entry.copyPath), "shot Shot.png");
  ASSERT_EQ(fx.history().entries.size(), 2u);
  EXPECT_EQ(fx.history().entries.front(), entry);
  EXPECT_EQ(fx.toast.currentMessage(), "Restored");
  EXPECT_EQ(UndoNote::current(), nullptr);
}

// Where the desktop would put a note of ours in the middle of the screen
// (GNOME places our windows itself), its own notification says what was
// deleted and offers Undo, which works as the note's does.
TEST_F(DeleteLast, WhereTheDesktopPlacesOurWindowsItsNotificationOffersUndo) {
  FakeDesktopNotifications notices;
  fx.toast.useDesktopNotices(&notices, [] { return false; });
  HistoryEntry entry = remembered(f.saveFolder() / "Shot.png");
  controller().deleteLast();
  EXPECT_EQ(UndoNote::current(), nullptr) << "a note of ours as well";
  ASSERT_NE(notices.only(), nullptr) << "nothing said";
  EXPECT_EQ(notices.only()->body, "Deleted Shot");
  std::vector<std::string> labels;
  for (const DesktopNotice::Action& action : notices.only()->actions) labels.push_back(action.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"", "Undo"}));
  // Chosen on the notification, without calling undoDelete() here, so the file's return shows that
  // the action itself leads to the undo.
  notices.choose(notices.shown.begin()->first, "run");
  EXPECT_EQ(bytesOf(entry.path), "shot Shot.png");
  ASSERT_EQ(fx.history().entries.size(), 1u);
  // The toast belongs to the fixture and outlives the local notices, so it must let go of that
  // address before the test ends.
  fx.toast.useDesktopNotices(nullptr, nullptr);
}

// Only the capture and its History copy go: the repro steps and captions
// beside a recording stay where they are, also when it comes back under a
// new name because its old place was taken meanwhile.
TEST_F(DeleteLast, ARecordingsReproStepsAndCaptionsStayWhereTheyAre) {
  HistoryEntry entry =
      remembered(f.saveFolder() / "Demo.mp4", f.paths.historyFolder() / "Demo.mp4", CaptureKind::recording);
  const std::vector<std::pair<fs::path, std::string>> beside{
      {f.saveFolder() / "Demo.repro.json", "steps"},
      {f.paths.historyFolder() / "Demo.repro.json", "copied steps"},
      {f.saveFolder() / "Demo.vtt", "captions"},
      {f.saveFolder() / "Demo.srt", "subtitles"}};
  for (const auto& [file, bytes] : beside) writeFile(file, bytes);
  controller().deleteLast();
  EXPECT_EQ(f.trashed, (std::vector<fs::path>{entry.path, *entry.copyPath}));
  for (const auto& [file, bytes] : beside) EXPECT_EQ(bytesOf(file), bytes) << file;

  writeFile(entry.path, "newer");
  controller().undoDelete();
  EXPECT_EQ(beeps, 0);
  EXPECT_EQ(bytesOf(entry.path), "newer");
  EXPECT_EQ(bytesOf(f.saveFolder() / "Demo 2.mp4"), "shot Demo.mp4");
  // Only the recording's own place was taken, so the copy returns under its old name while the
  // recording becomes "Demo 2.mp4".
  EXPECT_EQ(bytesOf(*entry.copyPath), "shot Demo.mp4");
  for (const auto& [file, bytes] : beside) EXPECT_EQ(bytesOf(file), bytes) << file;
  EXPECT_FALSE(fs::exists(f.saveFolder() / "Demo 2.repro.json"));
}

TEST_F(DeleteLast, UndoTooLateOrTwiceBeepsAndChangesNothing) {
  HistoryEntry entry = remembered(f.saveFolder() / "Shot.png");
  controller().deleteLast();
  f.now = f.now.adding(5.5);
  controller().undoDelete();
  EXPECT_EQ(beeps, 1);
  EXPECT_FALSE(fs::exists(entry.path));
  EXPECT_TRUE(fx.history().entries.empty());

  remembered(f.saveFolder() / "Second.png");
  controller().deleteLast();
  controller().undoDelete();
  controller().undoDelete();
  // The count runs on from the first half: one beep for the late undo, one for the repeated one,
  // and none for the undo that worked.
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(fx.history().entries.size(), 1u);
}

TEST_F(DeleteLast, AFileAtTheOldPlaceMakesTheCaptureComeBackNumbered) {
  HistoryEntry entry = remembered(f.saveFolder() / "Shot.png");
  controller().deleteLast();
  writeFile(entry.path, "newer");
  controller().undoDelete();
  EXPECT_EQ(bytesOf(entry.path), "newer");
  fs::path numbered = f.saveFolder() / "Shot 2.png";
  EXPECT_EQ(bytesOf(numbered), "shot Shot.png");
  ASSERT_EQ(fx.history().entries.size(), 1u);
  // The entry has to follow the file to its new name, or it would point at the newer file in the
  // old place.
  EXPECT_EQ(fx.history().entries.front().path, numbered.string());
}

TEST_F(DeleteLast, ACaptureOutsideOurFoldersOnlyLeavesHistory) {
  HistoryEntry entry = remembered(f.paths.home / "Elsewhere" / "Old.png");
  controller().deleteLast();
  EXPECT_TRUE(f.trashed.empty());
  EXPECT_TRUE(fs::exists(entry.path));
  EXPECT_TRUE(fx.history().entries.empty());
  EXPECT_EQ(noteText(), "Removed Old from History; the file stays in ~/Elsewhere.");
  controller().undoDelete();
  ASSERT_EQ(fx.history().entries.size(), 1u);
  EXPECT_EQ(fx.history().entries.front(), entry);
}

TEST_F(DeleteLast, FilesTheTrashKeepsAreNamedAndRestoredIsNotSaid) {
  HistoryEntry entry = remembered(f.saveFolder() / "Shot.png", f.paths.historyFolder() / "Copy.png");
  controller().deleteLast();
  // Set only after the delete, so the files do reach the Trash and just their return fails.
  f.trashCan.putBackFails = true;
  controller().undoDelete();
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(fx.toast.currentMessage().toStdString(),
            "Couldn't put back Shot.png from the Trash. Couldn't put back Copy.png from the Trash.");
  // The entry comes back although neither file could be put back.
  ASSERT_EQ(fx.history().entries.size(), 1u);
}

TEST_F(DeleteLast, AFileTheTrashRefusesBringsTheOthersBackAndKeepsTheEntry) {
  HistoryEntry entry = remembered(f.saveFolder() / "Shot.png", f.paths.historyFolder() / "Copy.png");
  // The copy is trashed after the capture, so by the time it is refused the capture is already in
  // the Trash and has to be brought back.
  f.trashCan.refusing = {*entry.copyPath};
  controller().deleteLast();
  EXPECT_EQ(bytesOf(entry.path), "shot Shot.png");
  EXPECT_TRUE(fs::exists(*entry.copyPath));
  ASSERT_EQ(f.alerts.shown.size(), 1u);
  EXPECT_EQ(fx.history().entries.size(), 1u);
  EXPECT_EQ(UndoNote::current(), nullptr);
  // A delete that was rolled back leaves nothing to undo, so this beeps.
  controller().undoDelete();
  EXPECT_EQ(beeps, 1);
}

TEST_F(DeleteLast, NothingToDeleteBeepsAndSaysSo) {
  HistoryEntry gone = remembered(f.saveFolder() / "Gone.png");
  // The entry is still in History, but with its file gone and no copy it doesn't count as a
  // capture to delete.
  fs::remove(gone.path);
  controller().deleteLast();
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(fx.toast.currentMessage(), "There is no capture to delete.");
}

TEST_F(DeleteLast, UndoWithHistoryOffBringsTheFilesOnly) {
  HistoryEntry entry = remembered(f.saveFolder() / "Shot.png");
  controller().deleteLast();
  // Switched off between the delete and the undo, so the undo has an entry it must not put back.
  fx.change([](CapturePreferences& p) { p.keepHistory = false; });
  controller().undoDelete();
  EXPECT_TRUE(fs::exists(entry.path));
  EXPECT_TRUE(fx.history().entries.empty());
}

}  // namespace
}  // namespace pictrove
