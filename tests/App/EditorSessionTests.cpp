/*
 * Exercises an editor session through naming, first save, write-back, Save As, copying and drag
 * exports, using the fixture's own folder, clock and clipboard. After a successful save fileURL()
 * names the file written, and later plain saves go back into it. Saves, copies and exports finish
 * asynchronously, so the tests wait through helpers such as savedNow or collect the answers in a
 * callback. Results are judged by the bytes on disk or by decoding them and comparing with a fresh
 * rendering of the session.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/App/EditorSupport.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

TEST(EditorSession, ScaleTitleAndBaseName) {
  AIControllerFixture services;
  ModelFixture& fx = services.fakes;
  QImage image = patternImage(40, 20);
  struct Case {
    double scale;
    std::optional<fs::path> file;
    std::optional<std::string> baseName;
    double expectedScale;
    std::string title;
    std::string base;
  };
  // A scale of 0 or less becomes 1. Where there is a file, its name wins over the given base name,
  // so "Ignored" is dropped, and just the last extension is cut: Shot.tar.JPG gives Shot.tar.
  const Case cases[] = {
      {0, std::nullopt, "Pasted", 1, "Pasted", "Pasted"},
      {-2, std::nullopt, "Pasted", 1, "Pasted", "Pasted"},
      {2, fs::path("/p/Shot 1.png"), "Ignored", 2, "Shot 1.png", "Shot 1"},
      {1.5, fs::path("/p/Shot.tar.JPG"), std::nullopt, 1.5, "Shot.tar.JPG", "Shot.tar"},
  };
  for (const auto& c : cases) {
    auto session = makeSession(services, image, c.scale, c.file, c.baseName);
    EXPECT_EQ(session->scale(), c.expectedScale);
    EXPECT_EQ(session->editor().document().scale, c.expectedScale);
    EXPECT_EQ(session->title(), c.title);
    EXPECT_EQ(session->baseName(), c.base);
    EXPECT_FALSE(session->hasUnsavedChanges());
  }
  // Without a file or a name: "Screenshot", and a base name that follows the clock.
  auto session = makeSession(services, image);
  EXPECT_EQ(session->title(), "Screenshot");
  std::string first = session->baseName();
  // Moving 61 seconds crosses a minute boundary, so the name must change even if it is written
  // only to the minute. The session may not keep its first answer.
  fx.now = Date{fx.now.secondsSince1970 + 61};
  EXPECT_NE(session->baseName(), first);
  EXPECT_EQ(session->baseName().rfind("Screenshot ", 0), 0u) << session->baseName();
}

TEST(EditorSession, FirstSaveMakesANewFileThenWritesBack) {
  AIControllerFixture services;
  ModelFixture& fx = services.fakes;
  auto session = makeSession(services, patternImage(120, 80), 1, std::nullopt, "Shot");
  fs::create_directories(fx.saveFolder());
  // Occupies the name the session would choose, so the first save has to step aside to "Shot
  // 2.png" and leave these bytes alone.
  std::ofstream(fx.saveFolder() / "Shot.png") << "taken";

  drawMark(*session, AnnotationTool::rectangle, {10, 10}, {60, 50});
  EXPECT_TRUE(session->hasUnsavedChanges());
  auto first = savedNow(*session);
  ASSERT_TRUE(std::holds_alternative<fs::path>(first)) << ImageExporter::message(std::get<1>(first));
  EXPECT_EQ(std::get<fs::path>(first), fx.saveFolder() / "Shot 2.png");
  EXPECT_EQ(fileBytes(fx.saveFolder() / "Shot.png"), "taken");
  EXPECT_FALSE(session->hasUnsavedChanges());
  EXPECT_EQ(session->fileURL(), fx.saveFolder() / "Shot 2.png");
  EXPECT_EQ(session->title(), "Shot 2.png");
  EXPECT_TRUE(samePixels(loaded(fx.saveFolder() / "Shot 2.png"), rendered(*session)));

  // Saving again with the same marks draws them once, into the same file.
  drawMark(*session, AnnotationTool::arrow, {100, 70}, {70, 20});
  ASSERT_TRUE(std::holds_alternative<fs::path>(savedNow(*session)));
  ASSERT_TRUE(std::holds_alternative<fs::path>(savedNow(*session)));
  // The two files are the one that was in the way and the session's own; neither later save may
  // add a third.
  EXPECT_EQ(ModelFixture::files(fx.saveFolder()).size(), 2u);
  EXPECT_TRUE(samePixels(loaded(fx.saveFolder() / "Shot 2.png"), rendered(*session)));

  // The marks stay editable after a save.
  EXPECT_TRUE(session->editor().canUndo());
  // The arrow is already in the file, so undoing it makes the document differ from what was saved,
  // and the session counts as unsaved again.
  session->edit([](AnnotationEditor& e) { e.undo(); });
  EXPECT_TRUE(session->hasUnsavedChanges());
}

// The writing happens off the GUI thread while the person goes on marking:
// a save keeps the document as it was asked, and a second save asked before
// the first answered writes into the file the first made.
TEST(EditorSession, ASaveKeepsTheDocumentAsAskedAndTheNextWritesIntoItsFile) {
  AIControllerFixture services;
  ModelFixture& fx = services.fakes;
  auto session = makeSession(services, patternImage(80, 60), 1, std::nullopt, "Shot");
  fs::create_directories(fx.saveFolder());
  std::vector<fs::path> answers;
  // Shared by the three saves below. Only successes are collected, so a failed save is reported
  // here and also leaves the waits short of their count.
  auto answered = [&](std::variant<fs::path, ImageExporter::WriteError> outcome) {
    if (auto* file = std::get_if<fs::path>(&outcome)) answers.push_back(*file);
    else ADD_FAILURE() << ImageExporter::message(std::get<1>(outcome));
  };

  drawMark(*session, AnnotationTool::rectangle, {5, 5}, {40, 30});
  // Taken before the arrow is drawn: this is the picture the first save has to write, whatever the
  // document looks like when the writing happens.
  QImage asked = rendered(*session);
  session->save(answered);
  drawMark(*session, AnnotationTool::arrow, {70, 50}, {10, 10});
  ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 1; }, 10000));
  EXPECT_TRUE(samePixels(loaded(answers[0]), asked));
  EXPECT_TRUE(session->hasUnsavedChanges()) << "the arrow drawn during the save isn't in the file";

  drawMark(*session, AnnotationTool::highlight, {2, 2}, {30, 20});
  // Both are asked without waiting for an answer, so the second has to queue behind the first.
  // Each request still gets its own callback, which makes three answers in all, every one naming
  // Shot.png, and a single history entry.
  session->save(answered);
  session->save(answered);
  EXPECT_TRUE(session->isSaving());
  ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 3; }, 10000));
  EXPECT_EQ(answers, (std::vector<fs::path>(3, fx.saveFolder() / "Shot.png")));
  EXPECT_EQ(ModelFixture::files(fx.saveFolder()).size(), 1u);
  EXPECT_TRUE(samePixels(loaded(answers[2]), rendered(*session)));
  EXPECT_FALSE(session->hasUnsavedChanges());
  EXPECT_EQ(services.history().entries.size(), 1u);
}

// An opened image with no marks normally counts as saved. markNeverSaved() makes it count as
// unsaved without any edit, and a successful save clears that again.
TEST(EditorSession, AnImageThatExistsNowhereElseIsUnsavedUntilItsFirstSave) {
  AIControllerFixture services;
  ModelFixture& fx = services.fakes;
  auto session = makeSession(services, patternImage(40, 30), 1, std::nullopt, "Held");
  EXPECT_FALSE(session->hasUnsavedChanges());
  session->markNeverSaved();
  EXPECT_TRUE(session->hasUnsavedChanges()) << "closing must ask before the only copy goes";
  fs::create_directories(fx.saveFolder());
  ASSERT_TRUE(std::holds_alternative<fs::path>(savedNow(*session)));
  EXPECT_FALSE(session->hasUnsavedChanges());
}

TEST(EditorSession, WriteBackKeepsTheFilesFormatAndNeverDestroysOtherFormats) {
  struct Case {
    const char* name;
    const char* magic;  // the written file's first bytes
    // A HEIF file begins with a four-byte box size, so its "ftyp" mark is found at offset 4; the
    // other formats are recognised from byte 0.
    int magicOffset;
    bool writesBack;
  };
  // The upper-case JPG row shows that the extension is matched whatever its case.
  const Case cases[] = {
      {"Shot.JPG", "\xFF\xD8\xFF", 0, true},
      {"Shot.png", "\x89PNG", 0, true},
      {"Shot.heif", "ftyp", 4, true},
      // Any other extension: a new file in the save folder, the original untouched.
      {"Anim.gif", "\x89PNG", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AIControllerFixture services;
    ModelFixture& fx = services.fakes;
    fs::path original = fx.folder.path() / "in" / c.name;
    fs::create_directories(original.parent_path());
    // Not an image at all: the session gets its picture directly, and the plain text makes it easy
    // to tell whether the original was overwritten.
    std::ofstream(original) << "original bytes";
    auto session = makeSession(services, patternImage(64, 48), 1, original);
    drawMark(*session, AnnotationTool::highlight, {4, 4}, {40, 30});
    auto saved = savedNow(*session);
    ASSERT_TRUE(std::holds_alternative<fs::path>(saved)) << ImageExporter::message(std::get<1>(saved));
    fs::path written = std::get<fs::path>(saved);
    if (c.writesBack) {
      EXPECT_EQ(written, original);
    } else {
      EXPECT_EQ(fileBytes(original), "original bytes");
      EXPECT_EQ(written, fx.saveFolder() / "Anim.png");
      // The session moves on to the new PNG, so further saves go there and the GIF stays out of
      // reach.
      EXPECT_EQ(session->fileURL(), written);
    }
    EXPECT_EQ(fileBytes(written).mid(c.magicOffset, qsizetype(std::strlen(c.magic))), QByteArray(c.magic));
  }
}

TEST(EditorSession, HistoryEntryKeepsOneIdAcrossSaves) {
  // The entry's id must stay the same over two saves, whether the caller supplied it or the
  // session had to find one itself.
  for (bool given : {false, true}) {
    SCOPED_TRACE(given ? "with an id" : "without an id");
    AIControllerFixture services;
    ModelFixture& fx = services.fakes;
    std::optional<Uuid> id;
    if (given) id = Uuid::random();
    auto session = makeSession(services, patternImage(50, 40), 2, std::nullopt, "Shot", id);
    drawMark(*session, AnnotationTool::redact, {5, 5}, {30, 30});
    ASSERT_TRUE(std::holds_alternative<fs::path>(savedNow(*session)));
    drawMark(*session, AnnotationTool::rectangle, {10, 20}, {45, 35});
    ASSERT_TRUE(std::holds_alternative<fs::path>(savedNow(*session)));
    const auto& entries = services.history().entries;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().path, (fx.saveFolder() / "Shot.png").string());
    // The width is in pixels and isn't divided by the session's scale of 2, which would give 25.
    EXPECT_EQ(entries.front().pixelWidth, 50);
    EXPECT_EQ(entries.front().kind, CaptureKind::screenshot);
    ASSERT_TRUE(session->historyID());
    EXPECT_EQ(entries.front().id, *session->historyID());
    if (given) {
      EXPECT_EQ(*session->historyID(), *id);
    }
  }
}

TEST(EditorSession, FailedSaveChangesNothingAndAWriteBackRecreatesItsFolder) {
  AIControllerFixture services;
  ModelFixture& fx = services.fakes;
  fs::create_directories(fx.folder.path() / "blocked");
  // A plain file stands where the save folder's parent should be, so the folder can't be created
  // whatever the user's permissions.
  std::ofstream(fx.folder.path() / "blocked" / "file") << "x";
  services.change([&](CapturePreferences& p) { p.saveFolderPath = (fx.folder.path() / "blocked" / "file" / "in").string(); });
  auto session = makeSession(services, patternImage(30, 30), 1, std::nullopt, "Shot");
  drawMark(*session, AnnotationTool::rectangle, {2, 2}, {20, 20});
  // Counting starts after the rectangle was drawn, so that mark isn't included, and the failed
  // save must leave the count at 0.
  int changes = 0;
  session->onChange = [&] { ++changes; };
  EXPECT_TRUE(std::holds_alternative<ImageExporter::WriteError>(savedNow(*session)));
  EXPECT_FALSE(session->fileURL());
  EXPECT_TRUE(session->hasUnsavedChanges());
  EXPECT_TRUE(services.history().entries.empty());
  EXPECT_EQ(changes, 0);

  fs::path file = fx.folder.path() / "gone" / "deeper" / "Shot.png";
  // This form of savedNow returns an error or nothing, so false means the file was written.
  ASSERT_FALSE(savedNow(*session, file, ImageFormat::png));
  fs::remove_all(fx.folder.path() / "gone");
  drawMark(*session, AnnotationTool::arrow, {25, 25}, {5, 5});
  // The save folder is still blocked, so this can succeed only by making gone/deeper again for the
  // session's own file.
  ASSERT_TRUE(std::holds_alternative<fs::path>(savedNow(*session)));
  EXPECT_TRUE(samePixels(loaded(file), rendered(*session)));
  EXPECT_EQ(changes, 3);  // a save, a mark, a save
}

TEST(EditorSession, SaveAsReplacesOnlyWhatWasConfirmed) {
  AIControllerFixture services;
  ModelFixture& fx = services.fakes;
  auto session = makeSession(services, patternImage(30, 30), 1, std::nullopt, "Shot");
  fs::path existing = fx.folder.path() / "a.gif.png";
  std::ofstream(existing) << "keep";
  // The last argument says whether replacing was confirmed. Without it an existing file is an
  // error, its bytes stay, and the session takes on no file.
  EXPECT_TRUE(savedNow(*session, existing, ImageFormat::png, false));
  EXPECT_EQ(fileBytes(existing), "keep");
  EXPECT_FALSE(session->fileURL());
  // The format argument decides the content and the path is kept as given, so JPEG bytes end up in
  // a file named a.gif.png.
  EXPECT_FALSE(savedNow(*session, existing, ImageFormat::jpeg, true));
  EXPECT_EQ(fileBytes(existing).left(2), QByteArray("\xFF\xD8"));
  EXPECT_EQ(session->fileURL(), existing);
}

TEST(EditorSession, CopyIsAlwaysPng) {
  AIControllerFixture services;
  ModelFixture& fx = services.fakes;
  // This file is never written; it only gives the session a JPEG name, which the copy must not
  // follow.
  fs::path jpeg = fx.folder.path() / "Shot.jpg";
  auto session = makeSession(services, patternImage(30, 20), 1, jpeg);
  drawMark(*session, AnnotationTool::rectangle, {2, 2}, {20, 15});
  session->copyToPasteboard([](auto) {});
  EXPECT_TRUE(fx.clipboard.png.isEmpty());  // encoded off the GUI thread, not yet there
  // Waits for a second copy to finish; a returned value would be an error.
  EXPECT_FALSE(copiedNow(*session));
  EXPECT_EQ(fx.clipboard.png.left(4), QByteArray("\x89PNG"));
  EXPECT_FALSE(fx.clipboard.file);
  // Decoding may give another pixel layout, so the copy is brought to RGB32 before it is compared.
  QImage copied = QImage::fromData(fx.clipboard.png, "PNG").convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(samePixels(copied, rendered(*session)));
}

TEST(EditorSession, EachDragGetsAPrivateFolderOfItsOwn) {
  AIControllerFixture services;
  ModelFixture& fx = services.fakes;
  auto session = makeSession(services, patternImage(30, 20), 1, std::nullopt, "Shot");
  auto firstMade = exportedNow(*session);
  auto secondMade = exportedNow(*session);
  ASSERT_TRUE(firstMade && secondMade);
  std::optional<fs::path> first = firstMade->file, second = secondMade->file;
  ASSERT_TRUE(firstMade->thumbnail);
  // The thumbnail of a 30 by 20 image keeps that size.
  EXPECT_EQ(firstMade->thumbnail->size(), QSize(30, 20));
  fs::path drags = fx.folder.path() / "run" / "pictrove" / "Pictrove drags";
  // Each export lies one folder below the drags folder, as in drags/<its own folder>/Shot.png.
  // That lets two exports share the plain name a drop target sees without overwriting each other.
  EXPECT_EQ(first->parent_path().parent_path(), drags);
  EXPECT_NE(first->parent_path(), second->parent_path());
  EXPECT_EQ(first->filename(), "Shot.png");
  struct stat info {};
  ASSERT_EQ(::stat(first->c_str(), &info), 0);
  // The mask strips the file type bits, leaving the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(samePixels(loaded(*first), rendered(*session)));

  // Even a delay of 0 must not delete during the call; the removal comes once settle() has let
  // pending work run. It takes the export's whole folder, and the second export stays.
  session->discardDragFile(*first, std::chrono::milliseconds(0));
  EXPECT_TRUE(fs::exists(*first));  // a drop target may still be reading it
  ModelFixture::settle();
  EXPECT_FALSE(fs::exists(first->parent_path()));
  EXPECT_TRUE(fs::exists(*second));
  // Nothing outside the drags folder is ever removed.
  fs::path elsewhere = fx.folder.path() / "mine" / "Shot.png";
  fs::create_directories(elsewhere.parent_path());
  std::ofstream(elsewhere) << "x";
  session->discardDragFile(elsewhere, std::chrono::milliseconds(0));
  ModelFixture::settle();
  EXPECT_TRUE(fs::exists(elsewhere));
}

}  // namespace
}  // namespace pictrove
