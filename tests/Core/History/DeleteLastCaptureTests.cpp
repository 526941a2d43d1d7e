/*
 * Checks what deleting the last capture may touch, where an undone deletion is put back, the notes
 * shown along the way, and how long an undo stays possible. The file rules take the file system as
 * a callback, so a set of paths stands in for the disk and no real file is needed. DeleteUndo is
 * handed the time with each call, which lets the tests step past a deadline without waiting.
 */
#include <gtest/gtest.h>

#include <set>

#include "Core/History/DeleteLastCapture.h"
#include "Core/History/DeleteUndo.h"

namespace pictrove {
namespace {

// Each call draws a random id, so two entries with the same path are still unequal; a test that
// compares entries has to keep the one it made.
HistoryEntry entry(std::string path, std::optional<std::string> copyPath = std::nullopt,
                   std::optional<std::string> name = std::nullopt) {
  return HistoryEntry{Uuid::random(), std::move(path), CaptureKind::screenshot, Date{}, 1, 1, std::nullopt,
                      std::move(copyPath), std::move(name)};
}

// One folder ends in a slash and the others don't, so the check has to accept both spellings.
const std::vector<std::string> appFolders{"/home/ada/Desktop", "/run/user/1000/pictrove/Pictrove Held/",
                                          "/home/ada/.local/share/Pictrove/History"};

TEST(DeleteLastCapture, OnlyExistingFilesInsideTheAppFoldersMayGo) {
  const std::string saved = "/home/ada/Desktop/Shot.png";
  const std::string held = "/run/user/1000/pictrove/Pictrove Held/Shot.png";
  const std::string copy = "/home/ada/.local/share/Pictrove/History/Shot.png";
  struct Case {
    const char* what;
    HistoryEntry entry;
    std::set<std::string> existing;
    std::vector<std::string> files;
  };
  // The file comes before its copy in the result. In the last two rows the callback says the file
  // exists, so the empty result comes from the folder rule: "Desktop Old" merely starts like
  // "Desktop", and ".." leads out of it.
  const Case cases[] = {
      {"file, then copy", entry(saved, copy), {saved, copy}, {saved, copy}},
      {"copy equal to the file is named once", entry(copy, copy), {copy}, {copy}},
      {"held capture", entry(held, copy), {held, copy}, {held, copy}},
      {"outside every app folder only the copy goes", entry("/home/ada/Documents/Shot.png", copy),
       {"/home/ada/Documents/Shot.png", copy}, {copy}},
      {"a subfolder of an app folder counts", entry("/home/ada/Desktop/Work/Shot.png"),
       {"/home/ada/Desktop/Work/Shot.png"}, {"/home/ada/Desktop/Work/Shot.png"}},
      {"a missing file is not named", entry(saved, copy), {copy}, {copy}},
      {"a sibling folder that starts the same is outside", entry("/home/ada/Desktop Old/Shot.png"),
       {"/home/ada/Desktop Old/Shot.png"}, {}},
      {"a path that climbs out is outside", entry("/home/ada/Desktop/../.bashrc"), {"/home/ada/Desktop/../.bashrc"}, {}},
  };
  for (const auto& c : cases) {
    auto files = DeleteLastCapture::files(c.entry, appFolders,
                                          [&](const std::string& p) { return c.existing.count(p) > 0; });
    EXPECT_EQ(files, c.files) << c.what;
  }
}

TEST(DeleteLastCapture, PutBackPathNumbersTakenPlaces) {
  struct Case {
    const char* path;
    std::set<std::string> taken;
    const char* expected;
  };
  // The first free name wins and numbering starts at 2. The number goes before the last extension,
  // so the dots in 09.26.53 stay part of the name.
  const Case cases[] = {
      {"/d/Shot.png", {}, "/d/Shot.png"},
      {"/d/Shot.png", {"/d/Shot.png"}, "/d/Shot 2.png"},
      {"/d/Shot.png", {"/d/Shot.png", "/d/Shot 2.png"}, "/d/Shot 3.png"},
      {"/d/Shot", {"/d/Shot"}, "/d/Shot 2"},
      {"/d/Shot 09.26.53.png", {"/d/Shot 09.26.53.png"}, "/d/Shot 09.26.53 2.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DeleteLastCapture::restorePath(c.path, [&](const std::string& p) { return c.taken.count(p) > 0; }),
              c.expected);

  // All numbered names taken: a UUID stands in for the number, untested.
  int asked = 0;
  // Answers that every path is taken, and counts the questions: the plain path and the numbers 2
  // to 999 make 999.
  auto path = DeleteLastCapture::restorePath("/d/Shot.png", [&](const std::string&) {
    ++asked;
    return true;
  });
  EXPECT_EQ(asked, 999);
  // "/d/Shot " takes 8 characters, the UUID 36 and ".png" 4, together 48. The size is asserted
  // first because substr throws when its start lies past the end.
  ASSERT_EQ(path.size(), std::string("/d/Shot .png").size() + 36);
  EXPECT_EQ(path.substr(0, 8), "/d/Shot ");
  EXPECT_TRUE(Uuid::parse(path.substr(8, 36)));
  // Parsing and printing again must give the same text, so the UUID is in the spelling string()
  // uses.
  EXPECT_EQ(path.substr(8, 36), Uuid::parse(path.substr(8, 36))->string());
  EXPECT_EQ(path.substr(44), ".png");
}

TEST(DeleteLastCapture, Notes) {
  EXPECT_EQ(DeleteLastCapture::deletedNote(entry("/d/Shot 2025-03-14 at 09.26.53.png")),
            "Deleted Shot 2025-03-14 at 09.26.53");
  EXPECT_EQ(DeleteLastCapture::deletedNote(entry("/d/Shot.png", std::nullopt, "Invoice")), "Deleted Invoice");
  // An empty given name still counts as given: the note doesn't fall back to the file name.
  EXPECT_EQ(DeleteLastCapture::deletedNote(entry("/d/Shot.png", std::nullopt, "")), "Deleted ");
  EXPECT_EQ(DeleteLastCapture::restoredNote, "Restored");
  EXPECT_EQ(DeleteLastCapture::nothingNote, "There is no capture to delete.");
  EXPECT_EQ(DeleteLastCapture::removedNote(entry("/old/Shot.png"), "~/old"),
            "Removed Shot from History; the file stays in ~/old.");
  EXPECT_EQ(DeleteLastCapture::leftInTrashNote("Shot.png"), "Couldn't put back Shot.png from the Trash.");
}

// A deletion at 1000 can be undone up to and including 1005. An attempt at 1005.001 fails and
// clears the pending deletion as well.
TEST(DeleteUndo, UndoIsPossibleUntilTheDeadlineAndOnlyOnce) {
  const Date now{1000};
  const auto first = entry("/d/First.png");
  const auto second = entry("/d/Second.png");
  const std::vector<TrashMove> moves{{"/d/First.png", "/home/ada/.local/share/Trash/files/First.png"}};
  struct Case {
    const char* what;
    double undoAfter;
    bool restored;
  };
  const Case cases[] = {{"right away", 0, true}, {"at the deadline", 5.0, true}, {"a millisecond late", 5.001, false}};
  for (const auto& c : cases) {
    DeleteUndo undo;
    undo.deleted(first, moves, now);
    ASSERT_TRUE(undo.pending) << c.what;
    EXPECT_EQ(undo.pending->deadline, Date{1005}) << c.what;
    auto result = undo.undo(now.adding(c.undoAfter));
    EXPECT_EQ(result.has_value(), c.restored) << c.what;
    if (result) {
      EXPECT_EQ(*result, (DeletedCapture{first, moves, Date{1005}})) << c.what;
    }
    EXPECT_FALSE(undo.pending) << c.what;
    // This second try uses the time of the deletion, well inside the deadline, so its failure
    // comes from the undo being used up and not from lateness.
    EXPECT_FALSE(undo.undo(now)) << c.what;
  }

  DeleteUndo undo;
  undo.deleted(first, moves, now);
  // expire keeps the same border as undo: at exactly five seconds the deletion is still pending,
  // and a millisecond later it is dropped.
  for (double t : {0.0, 5.0}) {
    undo.expire(now.adding(t));
    EXPECT_TRUE(undo.pending) << t;
  }
  undo.expire(now.adding(5.001));
  EXPECT_FALSE(undo.pending);

  undo.deleted(first, moves, now);
  // A new deletion replaces the pending one and starts its own five seconds: made at 1001, it runs
  // to 1006. The first can no longer be undone.
  undo.deleted(second, {}, now.adding(1));
  auto result = undo.undo(now.adding(2));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->entry, second);
  EXPECT_EQ(result->deadline, Date{1006});
}

}  // namespace
}  // namespace pictrove
