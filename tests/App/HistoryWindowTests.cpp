/*
 * Exercises the capture history from the service that keeps it, through the window that lists it,
 * down to the thumbnails its tiles draw. Tests of the service use the small history fixture, while
 * tests of the window use a whole model with four known entries and read the labels, menus and
 * questions a person would see. Work on files happens in the background, so a check of its result
 * first waits on a condition or settles the file lane. The thumbnail tests need no application at
 * all: they give the loader a folder, bounds and a decoder of their own and count what it decodes
 * and keeps.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <set>

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "App/AI/CapturePageReader.h"
#include "App/Editor/EditorOpener.h"
#include "App/History/HistoryService.h"
#include "App/History/HistoryThumbnails.h"
#include "App/History/HistoryTileText.h"
#include "App/History/HistoryTileDelegate.h"
#include "App/History/HistoryWindow.h"
#include "App/History/OtherComputerCaptures.h"
#include "App/Pin/Pins.h"
#include "Core/Base/ByteCountText.h"
#include "Core/History/HistoryRetention.h"
#include "Core/History/HistoryStore.h"
#include "Core/Repro/ReproLog.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/HistoryServiceFixture.h"
#include "tests/Support/OrientedJpeg.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Stands in for the editor and notes only the base name it was handed, so a test can tell which
// capture was opened and how often.
struct RecordingEditor final : EditorOpener {
  std::vector<std::string> opened;
  void open(const QImage&, double, const std::optional<fs::path>&, const std::string& baseName,
            const std::optional<Uuid>&) override {
    opened.push_back(baseName);
  }
  void openUnsaved(const QImage&, double, const std::string&) override {}
};

// Makes the folder too, so callers needn't prepare it. A failed ASSERT ends this helper only, and
// the test goes on.
void writeImage(const fs::path& file, int width = 40, int height = 20) {
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(patternImage(width, height).save(QString::fromStdString(file.string())));
}

// Touches no file: an entry may point at something that doesn't exist. Each call draws a new id,
// so two calls with the same path make two different entries. The 40 by 20 pixels match the
// default size of `writeImage`.
HistoryEntry entryAt(const fs::path& path, CaptureKind kind, double date, std::optional<fs::path> copy = {}) {
  HistoryEntry e;
  e.id = Uuid::random();
  e.path = path.string();
  e.kind = kind;
  e.date = Date{date};
  e.pixelWidth = 40;
  e.pixelHeight = 20;
  if (copy) e.copyPath = copy->string();
  return e;
}

template <class Entries>
std::vector<std::string> names(const Entries& entries) {
  std::vector<std::string> out;
  for (const HistoryEntry& e : entries) out.push_back(e.fileName());
  return out;
}

// A label that isn't there reads as an empty string, so a wrong name fails the comparison instead
// of crashing. Hidden labels are read like visible ones.
QString text(const QWidget& window, const char* name) {
  auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
  return label ? label->text() : QString();
}

void answer(HistoryWindow& window, QMessageBox::ButtonRole role) {
  QMessageBox* box = window.question();
  ASSERT_NE(box, nullptr);
  for (QAbstractButton* button : box->buttons())
    if (box->buttonRole(button) == role) {
      // Returns straight after the click, because the click may close the question, and neither
      // the box nor its list of buttons should be used after that.
      button->click();
      return;
    }
  FAIL() << "no button of that role";
}

TEST(HistoryDelete, TrashesOnlyHistorysOwnFilesThatNoOtherEntryUses) {
  HistoryServiceFixture f;
  fs::path history = f.fakes.paths.historyFolder();
  fs::path desktop = f.fakes.saveFolder();
  writeImage(history / "Only here.png");
  fs::create_directories(history);
  std::ofstream(history / "Only here.repro.json") << "{}";
  writeImage(desktop / "Saved.png");
  writeImage(history / "Saved.png");
  writeImage(history / "Shared.png");
  writeImage(desktop / "A.png");
  writeImage(desktop / "B.png");
  // Four ways to hold a file: `only` is its own copy, `saved` has a file on the desktop and a copy
  // of its own, and `a` and `b` have separate files but share one copy.
  HistoryEntry only = entryAt(history / "Only here.png", CaptureKind::screenshot, 5, history / "Only here.png");
  HistoryEntry saved = entryAt(desktop / "Saved.png", CaptureKind::screenshot, 4, history / "Saved.png");
  HistoryEntry a = entryAt(desktop / "A.png", CaptureKind::screenshot, 3, history / "Shared.png");
  HistoryEntry b = entryAt(desktop / "B.png", CaptureKind::screenshot, 2, history / "Shared.png");
  f.setHistory(CaptureHistory({only, saved, a, b}));

  f.historyService().deleteFromHistory(only);
  EXPECT_EQ(f.fakes.trashed, std::vector<fs::path>{history / "Only here.png"});
  EXPECT_FALSE(fs::exists(history / "Only here.repro.json")) << "the sidecar goes for good";
  f.historyService().deleteFromHistory(saved);
  EXPECT_EQ(f.fakes.trashed.back(), history / "Saved.png");
  EXPECT_TRUE(fs::exists(desktop / "Saved.png")) << "the person's own file stays";
  // A copy another entry still uses stays.
  f.historyService().deleteFromHistory(a);
  // Still the two from before: `b` points at Shared.png as well, so deleting `a` drops the entry
  // and leaves the file.
  EXPECT_EQ(f.fakes.trashed.size(), 2u);
  EXPECT_TRUE(fs::exists(history / "Shared.png"));
  EXPECT_EQ(names(f.history().entries), std::vector<std::string>{"B.png"});
  // `restart` lets pending writes finish and then loads from the same folders, so this compares
  // what reached the disk.
  EXPECT_EQ(names(f.restart().history().entries), std::vector<std::string>{"B.png"}) << "saved";

  // An entry no longer in the history changes nothing, not even the file.
  fs::remove(f.fakes.paths.historyFile());
  f.historyService().deleteFromHistory(a);
  // The history file was removed just before, so it would be back if deleting an unknown entry had
  // saved anything.
  EXPECT_FALSE(fs::exists(f.fakes.paths.historyFile()));
}

TEST(HistoryRemember, AFileThatWasItsOwnCopyGetsAFreshCopyWhenItLeavesTheHistoryFolder) {
  HistoryServiceFixture f;
  fs::path inHistory = f.fakes.paths.historyFolder() / "Shot.png";
  writeImage(inHistory);
  HistoryEntry entry = entryAt(inHistory, CaptureKind::screenshot, 1);
  f.historyService().remember(entry);
  // A file that already lies in the history folder isn't copied again; the entry names the file
  // itself as its copy.
  ASSERT_EQ(f.history().entries.front().copyPath, inHistory.string());

  // Saved out of History: the file moves to the Desktop.
  fs::path saved = f.fakes.saveFolder() / "Shot.png";
  fs::create_directories(saved.parent_path());
  fs::rename(inHistory, saved);
  // Keeps the id, so `remember` updates the entry it knows. Its old copy path now names a file
  // that has moved away, which is what makes a fresh copy necessary.
  HistoryEntry moved = entry;
  moved.path = saved.string();
  f.historyService().remember(moved);
  ASSERT_TRUE(ModelFixture::settleFiles());  // the copy is made off the GUI thread
  const HistoryEntry& now = f.history().entries.front();
  EXPECT_EQ(now.path, saved.string());
  ASSERT_TRUE(now.copyPath);
  EXPECT_TRUE(HistoryRetention::isInside(*now.copyPath, f.fakes.paths.historyFolder()));
  EXPECT_TRUE(fs::exists(*now.copyPath));

  // Deleting the saved file leaves the copy to work on.
  fs::remove(saved);
  // With the saved file gone, the lookup falls back to the copy.
  EXPECT_EQ(f.historyService().file(now), fs::path(*now.copyPath));
}

// Puts four captures into a whole model, newest first, and the tests rely on that order: 0 is the
// recording Demo, 1 Login page, 2 Kept, 3 Invoice. Kept is the only one that lies in the history
// folder and is its own copy; the others lie in the save folder and are listed without one.
class HistoryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.model().shellWindows().editor = &editor;
    fs::path desktop = f.saveFolder();
    writeImage(desktop / "Login page.png");
    writeImage(desktop / "Invoice.png");
    writeImage(f.paths.historyFolder() / "Kept.png");
    std::ofstream(desktop / "Demo.mp4") << "not really";
    f.model().setHistory(CaptureHistory({
        entryAt(desktop / "Demo.mp4", CaptureKind::recording, 40),
        entryAt(desktop / "Login page.png", CaptureKind::screenshot, 30),
        entryAt(f.paths.historyFolder() / "Kept.png", CaptureKind::screenshot, 20,
                f.paths.historyFolder() / "Kept.png"),
        entryAt(desktop / "Invoice.png", CaptureKind::screenshot, 10),
    }));
  }

  // Goes through the same call as a person opening the history. Calling it again shows the same
  // window and looks for missing files anew, so tests that don't want that keep the reference.
  HistoryWindow& window() {
    f.model().showHistory();
    return *f.model().historyWindow();
  }

  ModelFixture f;
  RecordingEditor editor;
};

TEST_F(HistoryWindowTest, ListsFiltersSearchesAndSaysWhyNothingShows) {
  HistoryWindow& w = window();
  EXPECT_EQ(names(w.entries()), (std::vector<std::string>{"Demo.mp4", "Login page.png", "Kept.png", "Invoice.png"}));
  struct Case {
    HistoryFilter filter;
    const char* query;
    std::vector<std::string> listed;
    const char* emptyTitle;
  };
  // The rows run in one window, one after the other, so each also checks that the filter and query
  // of the row before are fully replaced. An empty title means that the row lists something and
  // the title isn't looked at.
  const Case cases[] = {
      {HistoryFilter::screenshots, "", {"Login page.png", "Kept.png", "Invoice.png"}, ""},
      {HistoryFilter::recordings, "", {"Demo.mp4"}, ""},
      {HistoryFilter::all, "login", {"Login page.png"}, ""},
      {HistoryFilter::recordings, "login", {}, "No matches"},
      // Spaces only: the whole kind, yet a typed query says "No matches".
      {HistoryFilter::all, "  ", {"Demo.mp4", "Login page.png", "Kept.png", "Invoice.png"}, ""},
  };
  for (const Case& c : cases) {
    w.setFilter(c.filter);
    w.setQuery(QString::fromUtf8(c.query));
    EXPECT_EQ(names(w.entries()), c.listed) << c.query;
    if (*c.emptyTitle) {
      EXPECT_EQ(text(w, "emptyTitle"), c.emptyTitle);
    }
  }
  // The query is still the two spaces of the last row and all four captures are listed, so this
  // reads the label's text whether or not it is on show.
  EXPECT_EQ(text(w, "emptyDescription"),
            "Try another word. To search the text in screenshots, turn on Search recent captures by their text in "
            "Settings, AI.");

  // The filter hides everything: "Nothing here yet"; Clear stays enabled.
  w.setQuery({});
  f.model().setHistory(CaptureHistory({entryAt(f.saveFolder() / "Invoice.png", CaptureKind::screenshot, 1)}));
  w.setFilter(HistoryFilter::recordings);
  EXPECT_EQ(text(w, "emptyTitle"), "Nothing here yet");
  EXPECT_TRUE(w.findChild<QPushButton*>("clearHistory")->isEnabled());
  f.model().setHistory(CaptureHistory{});
  EXPECT_EQ(text(w, "emptyTitle"), "No captures yet");
  EXPECT_EQ(text(w, "emptyDescription"), "Screenshots and recordings show up here as you take them.");
  EXPECT_FALSE(w.findChild<QPushButton*>("clearHistory")->isEnabled());
  // The history is empty by now, and the same empty window has to change its advice as soon as the
  // setting changes, without being opened again.
  f.change([](CapturePreferences& p) { p.keepHistory = false; });
  EXPECT_EQ(text(w, "emptyDescription"), "Turn on Keep a history of captures in Settings, General.");
  EXPECT_FALSE(w.findChild<QLabel*>("historyOff")->isHidden());
}

// The window fits the screen it opens on (the test screen is 800 by 600,
// smaller than the window's 860 by 620), and a tile's date and place are
// never cut where the words that tell them apart stand.
TEST_F(HistoryWindowTest, OpensWithinTheScreenAndTilesKeepTheTime) {
  HistoryWindow& w = window();
  const QRect screen = w.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(w.geometry())) << w.x() << "," << w.y() << " " << w.width() << "x" << w.height();
  // A laptop's 1366 × 768 under a 32-point panel, and a screen too small even
  // for the least size.
  struct Case {
    // Each row gives the free area of a screen and the frame expected on it. The first centers 860
    // by 620: x is 253, and y is 32 + 24 + 34 = 90. The second has too little height, so the
    // window shrinks to 600 - 48 = 552. The third is smaller than the least size, which wins over
    // fitting.
    QRect available;
    QRect frame;
  } cases[] = {
      {QRect(0, 32, 1366, 736), QRect((1366 - 860) / 2, 32 + 24 + (736 - 620 - 48) / 2, 860, 620)},
      {QRect(0, 0, 1024, 600), QRect((1024 - 860) / 2, 24, 860, 600 - 48)},
      {QRect(100, 0, 500, 380), QRect(100, 24, 560, 400)},
  };
  for (const Case& c : cases) {
    QRect frame = HistoryWindow::firstFrame(c.available, QSize(860, 620), QSize(560, 400));
    EXPECT_EQ(frame, c.frame);
    // Skips the third row, whose 500 by 380 can't hold the least size. The 24 points above and
    // below are room for the title bar and frame: in the second row 24 + 552 + 24 fills the 600
    // exactly.
    if (c.available.width() >= 560 && c.available.height() >= 400 + 48) {
      EXPECT_TRUE(c.available.contains(frame.adjusted(0, -24, 0, 24))) << "the frame and title bar fit";
    }
  }

  // The date and the place each have a line: Screenshots and Screencasts
  // are told apart in the narrowest column there is.
  QFont caption = w.font();
  caption.setPointSizeF(caption.pointSizeF() * 0.85);
  const QFontMetrics metrics(caption);
  const int narrowest = 190 - 8;  // the narrowest column's text
  for (const char* folder : {"Screenshots", "Screencasts", "Screenshots of the staging server for the spring release"}) {
    const HistoryEntry entry = entryAt(f.saveFolder().parent_path() / folder / "Login page.png", CaptureKind::screenshot, 30);
    const QString date = QLocale().toString(
        QDateTime::fromMSecsSinceEpoch(qint64(entry.date.secondsSince1970 * 1000)), QLocale::ShortFormat);
    const QStringList lines = HistoryTileText::detailLines(entry, f.paths, metrics, narrowest);
    ASSERT_EQ(lines.size(), 2) << folder;
    EXPECT_EQ(lines[0], date);
    EXPECT_LE(metrics.horizontalAdvance(lines[1]), narrowest) << lines[1].toStdString();
    // The two short folder names must come through whole. The long one gives up its middle, so
    // that both its start and the word it ends in can still be read.
    if (std::string_view(folder).size() < 20) EXPECT_EQ(lines[1], QStringLiteral("in %1").arg(folder));
    else EXPECT_TRUE(lines[1].startsWith("in Screen") && lines[1].endsWith("release")) << lines[1].toStdString();
  }
}

// A tile's name too long for its line keeps the date and time it ends in,
// the words before them giving way; in the narrowest the time stays. A
// name without them loses its middle.
TEST_F(HistoryWindowTest, TileNamesKeepTheirDateAndTime) {
  // A fixed font and size, so the widths don't follow the desktop's settings. The limits below are
  // all measured with it rather than written as numbers.
  const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 11));
  const QString stamp = QStringLiteral("2026-12-24 at 19.38.09");
  const HistoryEntry stamped =
      entryAt(f.saveFolder() / "Screenshot 2026-12-24 at 19.38.09.png", CaptureKind::screenshot, 30);
  const QString whole = HistoryTileText::name(stamped);
  ASSERT_EQ(whole, "Screenshot " + stamp);
  const int stampWidth = metrics.horizontalAdvance(stamp);
  const int ellipsis = metrics.horizontalAdvance(QStringLiteral("\u2026"));
  EXPECT_EQ(HistoryTileText::name(stamped, metrics, metrics.horizontalAdvance(whole)), whole);
  // Three limits that each force a cut: one pixel less than the whole name, room for "Scr…" and
  // the stamp, and room for a lone ellipsis and the stamp. The last is the narrowest at which the
  // full date and time can still stand.
  for (int width : {metrics.horizontalAdvance(whole) - 1, stampWidth + metrics.horizontalAdvance(QStringLiteral("Scr\u2026")),
                    stampWidth + ellipsis}) {
    const QString shown = HistoryTileText::name(stamped, metrics, width);
    SCOPED_TRACE(shown.toStdString());
    EXPECT_LE(metrics.horizontalAdvance(shown), width);
    EXPECT_TRUE(shown.endsWith(stamp));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
  }
  // Four pixels less than the stamp itself needs, so the date has to give way as well and the time
  // is what remains.
  const QString narrow = HistoryTileText::name(stamped, metrics, stampWidth - 4);
  EXPECT_TRUE(narrow.endsWith(QStringLiteral("19.38.09"))) << narrow.toStdString();
  EXPECT_LE(metrics.horizontalAdvance(narrow), stampWidth - 4);

  const HistoryEntry plain = entryAt(f.saveFolder() / "Login page of the staging server.png", CaptureKind::screenshot, 30);
  // Half of the width this name needs. It has no date to protect, so the first and the last letter
  // survive and the ellipsis stands between them.
  const QString shown = HistoryTileText::name(plain, metrics, metrics.horizontalAdvance(HistoryTileText::name(plain)) / 2);
  EXPECT_TRUE(shown.startsWith('L') && shown.endsWith('r') && shown.contains(QChar(0x2026))) << shown.toStdString();
}

// On a tile, a name too long for one line goes on two, uncut: before its
// date and time, else between words; only one that two lines can't hold
// is cut, on its second line.
TEST_F(HistoryWindowTest, TileNamesWrapOntoASecondLineRatherThanBeingCut) {
  const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 11));
  auto named = [&](const char* file) { return entryAt(f.saveFolder() / file, CaptureKind::screenshot, 30); };
  // Wide enough for a date and time with 10 pixels to spare, but not for "Screenshot" in front of
  // it, so the second row has to break there.
  const int column = metrics.horizontalAdvance(QStringLiteral("2026-12-25 at 14.47.18")) + 10;
  struct Case {
    const char* file;
    QStringList lines;
  } cases[] = {
      {"Shot.png", {"Shot"}},
      {"Screenshot 2026-12-25 at 14.47.18.png", {"Screenshot", "2026-12-25 at 14.47.18"}},
      {"Screencast of the login 2026-12-25 at 14.47.18.mp4", {"Screencast of the login", "2026-12-25 at 14.47.18"}},
      {"Login page of the staging.png", {"Login page of the", "staging"}},
  };
  for (const Case& c : cases) EXPECT_EQ(HistoryTileText::nameLines(named(c.file), metrics, column), c.lines) << c.file;

  const QStringList long_ =
      HistoryTileText::nameLines(named("The login page of the staging server after the spring release.png"), metrics, column);
  // Two lines are the limit. The first is filled with whole words, and the ellipsis may appear
  // only on the second, which still keeps the last word.
  ASSERT_EQ(long_.size(), 2);
  EXPECT_FALSE(long_[0].contains(QChar(0x2026)));
  EXPECT_TRUE(long_[1].contains(QChar(0x2026)) && long_[1].endsWith("release")) << long_[1].toStdString();
  for (const QString& line : long_) EXPECT_LE(metrics.horizontalAdvance(line), column);
}

TEST_F(HistoryWindowTest, FooterCountsEveryEntryAndHistorysOwnBytes) {
  HistoryWindow& w = window();
  w.setFilter(HistoryFilter::recordings);
  // Kept.png is the one entry in the history folder, so its size alone is what the footer should
  // give, although four captures are counted.
  qint64 kept = QFileInfo(QString::fromStdString((f.paths.historyFolder() / "Kept.png").string())).size();
  // Only the file inside the history folder counts.
  QString bytes = QString::fromStdString(ByteCountText::file(kept));
  ASSERT_TRUE(QTest::qWaitFor([&] { return text(w, "historySummary").contains(bytes); }))
      << text(w, "historySummary").toStdString();
  QString summary = text(w, "historySummary");
  // The filter shows a single recording here, yet the count is 4: the footer speaks of the whole
  // history and not of what is listed.
  EXPECT_TRUE(summary.startsWith("4 captures, ")) << summary.toStdString();
  EXPECT_TRUE(summary.endsWith(". History keeps the last 50 captures.")) << summary.toStdString();
  EXPECT_GT(kept, 0);
  f.model().setHistory(CaptureHistory({f.model().history().entries.front()}));
  EXPECT_TRUE(text(w, "historySummary").startsWith("1 capture, "));
}

// A recording gets History's copy, with its repro steps beside it, as a
// screenshot does; the footer counts every file History holds once its copy
// has been made in the background.
TEST_F(HistoryWindowTest, ARecordingsCopyIsMadeAndTheFooterCountsIt) {
  HistoryWindow& w = window();
  fs::path movie = f.saveFolder() / "Recording.mp4";
  std::ofstream(movie, std::ios::binary) << std::string(300'000, 'r');
  // The repro steps lie beside the movie under a name derived from it, and must be there before
  // `remember` so that they are copied along.
  std::ofstream(ReproLog::sidecarURL(movie)) << "{}";
  f.model().historyService().remember(entryAt(movie, CaptureKind::recording, 50));
  ASSERT_TRUE(ModelFixture::settleFiles());
  // Its date of 50 is later than the 40 of Demo, so the new entry stands in front.
  const HistoryEntry entry = f.model().history().entries.front();
  ASSERT_EQ(entry.path, movie.string());
  ASSERT_TRUE(entry.copyPath);
  EXPECT_TRUE(HistoryRetention::isInside(*entry.copyPath, f.paths.historyFolder()));
  EXPECT_EQ(fs::file_size(*entry.copyPath), 300'000u);
  EXPECT_TRUE(fs::exists(ReproLog::sidecarURL(*entry.copyPath)));

  // Adds up the folder as the footer is expected to: Kept.png and the copy of the recording,
  // without the repro steps, which aren't counted as bytes of captures.
  std::uintmax_t held = 0;
  for (const auto& file : fs::directory_iterator(f.paths.historyFolder()))
    if (!file.path().string().ends_with(".repro.json")) held += file.file_size();
  EXPECT_GE(held, 300'000u);
  QString bytes = QString::fromStdString(ByteCountText::file(std::int64_t(held)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return text(w, "historySummary").contains(bytes); }))
      << text(w, "historySummary").toStdString() << " holds no " << bytes.toStdString();
  EXPECT_TRUE(text(w, "historySummary").startsWith("5 captures, "));
}

// The window keeps its search between keystrokes: a capture whose text is
// read meanwhile is found under the query that stays.
TEST_F(HistoryWindowTest, TextReadWhileAQueryStaysIsFoundUnderIt) {
  // Replaces text recognition with fixed words and answers before `read` returns. "zebra" occurs
  // in Fresh.png alone, so finding it proves that this one capture was read.
  struct Reader final : CapturePageReader {
    void read(const std::filesystem::path& path, std::function<void(PageReading)> done) override {
      RecognizedLine line;
      line.text = path.filename() == "Fresh.png" ? "quarterly zebra report" : "quarterly numbers";
      done({PageReading::Outcome::read, RecognizedPage({line})});
    }
  };
  // Set before search is switched on, so the reading that the switch starts already uses this
  // reader. Settling the files then gets the three screenshots read before the window opens.
  f.makePageReader = [] { return std::make_unique<Reader>(); };
  f.change([](CapturePreferences& p) { p.ai.search = true; });
  ASSERT_TRUE(ModelFixture::settleFiles());
  HistoryWindow& w = window();
  // The text is searched away from the GUI thread: the list follows.
  const auto listed = [&](const char* query) {
    w.setQuery(query);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.model().ai().searcher().isSearching(); }));
    return names(w.entries());
  };
  // Demo is missing because a recording's text isn't read.
  EXPECT_EQ(listed("quarterly"), (std::vector<std::string>{"Login page.png", "Kept.png", "Invoice.png"}));
  EXPECT_TRUE(listed("zebr").empty());
  EXPECT_TRUE(listed("zebra").empty());

  writeImage(f.saveFolder() / "Fresh.png");
  f.model().historyService().remember(entryAt(f.saveFolder() / "Fresh.png", CaptureKind::screenshot, 50));
  // No query is set after the capture is added: the "zebra" typed earlier is still in place, and
  // the list has to fill by itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.entries().empty(); }));
  EXPECT_EQ(names(w.entries()), std::vector<std::string>{"Fresh.png"});
  EXPECT_EQ(listed("quarterly").size(), 4u);
}

TEST_F(HistoryWindowTest, ReturnOpensTheFirstListedAndTheMenuOffersWhatTheKindAllows) {
  HistoryWindow& w = window();
  w.setFilter(HistoryFilter::screenshots);
  QTest::keyClick(w.findChild<QLineEdit*>("historySearch"), Qt::Key_Return);
  // Login page is the first screenshot, since the recording in front of it is filtered out. The
  // editor gets the name without its extension.
  EXPECT_EQ(editor.opened, std::vector<std::string>{"Login page"});
  w.setQuery("nothing-like-this");
  QTest::keyClick(w.findChild<QLineEdit*>("historySearch"), Qt::Key_Return);
  EXPECT_EQ(editor.opened.size(), 1u);

  // A tile's buttons: Copy and Edit for a screenshot, Copy and Open for a recording.
  QRect tile(0, 0, 220, 190);
  auto titles = [&](CaptureKind kind) {
    std::vector<QString> out;
    for (const auto& [action, rect] : HistoryTileDelegate::buttons(tile, kind, w.font())) {
      EXPECT_TRUE(tile.contains(rect));
      out.push_back(HistoryTileDelegate::title(action));
    }
    return out;
  };
  EXPECT_EQ(titles(CaptureKind::screenshot), (std::vector<QString>{"Copy", "Edit", "Show in Folder"}));
  EXPECT_EQ(titles(CaptureKind::recording), (std::vector<QString>{"Copy", "Open", "Show in Folder"}));

  // Dragging out carries the file; one whose files are gone carries nothing.
  w.setQuery({});
  ASSERT_FALSE(w.entries().empty());
  QAbstractItemModel* list = w.grid()->model();
  // `mimeData` hands over a new object that the caller owns, hence the `unique_ptr`.
  std::unique_ptr<QMimeData> dragged(list->mimeData({list->index(0, 0)}));
  EXPECT_EQ(dragged->urls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(w.entries().front().path))});
  // The filter is still on screenshots, so the front entry is Login page, which has no copy to
  // fall back on. That is why it is gone together with Invoice after the copy below, leaving Demo
  // and Kept.
  fs::remove(w.entries().front().path);
  dragged.reset(list->mimeData({list->index(0, 0)}));
  EXPECT_TRUE(dragged->urls().isEmpty());

  // Copy of an entry whose file and copy are gone prunes instead: both
  // entries without files drop out, and nothing is copied.
  HistoryEntry invoice = f.model().history().entries.back();
  fs::remove(invoice.path);
  w.perform(invoice, HistoryTileAction::copy);
  EXPECT_EQ(names(f.model().history().entries), (std::vector<std::string>{"Demo.mp4", "Kept.png"}));
  EXPECT_EQ(f.clipboard.copies, 0);
}

// Separators become "-", so a single comparison covers the order of the items and where the groups
// divide.
QStringList menuTitles(const QMenu& menu) {
  QStringList out;
  for (QAction* action : menu.actions()) out << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return out;
}

TEST_F(HistoryWindowTest, PicksForAPairAndTheTileMenuFollowTheKindAndTheSetting) {
  HistoryWindow& w = window();
  const std::vector<HistoryEntry> entries = f.model().history().entries;
  // References into the local copy of the list, so they stay valid when the history in the model
  // is replaced further down.
  const HistoryEntry &demo = entries[0], &login = entries[1], &kept = entries[2], &invoice = entries[3];
  auto* hint = w.findChild<QLabel*>("pairHint");
  auto* pair = w.findChild<QPushButton*>("pairButton");
  auto* clear = w.findChild<QPushButton*>("clearPicks");
  auto* controls = w.findChild<QWidget*>("pairControls");

  // Pairs off: no picking and no pair controls, and the menu has no pick item.
  EXPECT_FALSE(w.canPick(login));
  QMenu menu;
  w.fillMenu(menu, login);
  EXPECT_EQ(menuTitles(menu), (QStringList{"Open", "Edit", "Copy", "Show in Folder", "Pin", "Send to Agent", "-",
                                           "Delete\u2026"}));
  // Index 5 is Send to Agent while pairs are off. Once they are on, the pick item stands before it
  // and the same menu is found at index 6.
  QMenu* agents = menu.actions()[5]->menu();
  ASSERT_NE(agents, nullptr);
  QStringList destinations{"Default Destination", "-"};
  for (const AgentDestination& d : f.model().preferences().agent.destinations) destinations << QString::fromStdString(d.name);
  EXPECT_EQ(menuTitles(*agents), destinations);
  f.change([](CapturePreferences& p) { p.agent.destinations.clear(); });
  // `fillMenu` adds to what is there, so the menu is emptied before each filling.
  menu.clear();
  w.fillMenu(menu, login);
  EXPECT_EQ(menuTitles(*menu.actions()[5]->menu()), (QStringList{"Default Destination", "-"}));
  // A recording: no editing, pinning, picking or sending; Repro Steps only
  // with its steps beside it.
  menu.clear();
  w.fillMenu(menu, demo);
  EXPECT_EQ(menuTitles(menu), (QStringList{"Open", "Copy", "Show in Folder", "-", "Delete\u2026"}));
  // The menu looks for the steps when it is filled, so writing the file now is enough for the next
  // filling to offer them.
  std::ofstream(f.saveFolder() / "Demo.repro.json") << "{}";
  menu.clear();
  w.fillMenu(menu, demo);
  EXPECT_EQ(menuTitles(menu), (QStringList{"Open", "Copy", "Show in Folder", "Repro Steps\u2026", "-", "Delete\u2026"}));

  f.change([](CapturePreferences& p) {
    p.beforeAfterPairs = true;
    p.agent.destinations = {AgentDestination::make(Uuid::random(), AgentDestinationKind::clipboard, "Board")};
  });
  EXPECT_TRUE(w.canPick(login));
  EXPECT_FALSE(w.canPick(demo)) << "recordings are never picked";
  EXPECT_TRUE(controls->isHidden()) << "no picks, nothing to show";
  w.togglePick(login);
  EXPECT_FALSE(controls->isHidden());
  EXPECT_FALSE(hint->isHidden());
  EXPECT_EQ(hint->text(), "Ctrl-click another screenshot to pair.");
  EXPECT_TRUE(pair->isHidden());
  EXPECT_FALSE(clear->isHidden());
  menu.clear();
  w.fillMenu(menu, login);
  EXPECT_TRUE(menuTitles(menu).contains("Unpick for Pair"));
  EXPECT_EQ(menuTitles(*menu.actions()[6]->menu()), (QStringList{"Default Destination", "-", "Board"}));
  // A third pick drops the oldest; picking a picked one unpicks it.
  w.togglePick(kept);
  w.togglePick(invoice);
  // Picks were made in the order login, kept, invoice. Only two are held, so login, the oldest,
  // went.
  EXPECT_EQ(w.pairPicks(), (std::vector<Uuid>{kept.id, invoice.id}));
  EXPECT_TRUE(hint->isHidden());
  EXPECT_FALSE(pair->isHidden());
  w.togglePick(kept);
  EXPECT_EQ(w.pairPicks(), std::vector<Uuid>{invoice.id});
  // A pick that left the history is skipped by the controls.
  w.togglePick(login);
  // Login and Invoice are picked at this point. With Login gone from the history only one usable
  // pick is left, so the hint asking for another comes back and the pair button goes.
  CaptureHistory fewer = f.model().history();
  fewer.remove(login.id);
  f.model().setHistory(fewer);
  EXPECT_FALSE(hint->isHidden());
  EXPECT_TRUE(pair->isHidden());
  clear->click();
  EXPECT_TRUE(w.pairPicks().empty());
  EXPECT_TRUE(controls->isHidden());

  // Pin pins the screenshot's file.
  menu.clear();
  w.fillMenu(menu, invoice);
  for (QAction* action : menu.actions())
    if (action->text() == "Pin") action->trigger();
  EXPECT_EQ(f.model().pins().panels().size(), 1u);
}

TEST_F(HistoryWindowTest, DeletingAsksFirstInWordsThatSayWhereTheFileStays) {
  HistoryWindow& w = window();
  const std::vector<HistoryEntry> entries = f.model().history().entries;
  struct Case {
    // An index into the copy of the list taken at the start, so it means the same capture after
    // earlier rows have shortened the history.
    std::size_t entry;
    const char* title;
    const char* message;
    QMessageBox::ButtonRole role;
    std::size_t left;
  };
  // The rows build on each other. Turning the first question down keeps all 4, so the same capture
  // can be asked about again and deleted, leaving 3; removing Login page then leaves 2.
  const Case cases[] = {
      {2, "Delete this capture?", "It is only in History, so it goes to the Trash.", QMessageBox::RejectRole, 4},
      {2, "Delete this capture?", "It is only in History, so it goes to the Trash.", QMessageBox::DestructiveRole, 3},
      {1, "Remove this capture from History?", "The file in Desktop stays. History's copy goes to the Trash.",
       QMessageBox::DestructiveRole, 2},
  };
  for (const Case& c : cases) {
    w.askToDelete(entries[c.entry]);
    ASSERT_NE(w.question(), nullptr);
    EXPECT_EQ(w.question()->text(), c.title);
    EXPECT_EQ(w.question()->informativeText(), c.message);
    answer(w, c.role);
    EXPECT_EQ(f.model().history().entries.size(), c.left);
  }
  // Only Kept.png was in the history folder. Login page was listed without a copy, so removing it
  // sends nothing to the trash.
  EXPECT_EQ(f.trashed, std::vector<fs::path>{f.paths.historyFolder() / "Kept.png"});
  EXPECT_TRUE(fs::exists(f.saveFolder() / "Login page.png"));

  w.askToClear();
  // The 2 captures are Demo and Invoice, which the rows above left in place.
  EXPECT_EQ(w.question()->informativeText(),
            "This deletes History's copies of 2 captures. Files you saved in your folders stay where they are.");
  answer(w, QMessageBox::DestructiveRole);
  EXPECT_TRUE(f.model().history().entries.empty());
}

TEST_F(HistoryWindowTest, ShowingAgainPrunesAndBringsBackTheSameWindowAsLeft) {
  HistoryWindow& w = window();
  w.setFilter(HistoryFilter::screenshots);
  w.setQuery("page");
  fs::remove(f.saveFolder() / "Invoice.png");
  HistoryWindow& again = window();
  EXPECT_EQ(&again, &w);
  // Showing the window doesn't wait for the look at the files, so Invoice leaves the history a
  // little later.
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.model().history().entries.size() == 3u; }));
  EXPECT_EQ(again.filter(), HistoryFilter::screenshots);
  EXPECT_EQ(again.query(), "page");
}

TEST_F(HistoryWindowTest, FilesFoundGoneAfterTheWindowShowsLeaveItsGrid) {
  // Login page's own file goes, History's copy stays; Invoice goes for good;
  // Demo is gone while the files are looked at and back before that is applied.
  fs::path copy = f.paths.historyFolder() / "Login page.png";
  writeImage(copy);
  CaptureHistory history = f.model().history();
  // Index 1 is Login page. With a copy on record it outlives the loss of its own file, while
  // Invoice, which has none, doesn't.
  history.entries[1].copyPath = copy.string();
  f.model().setHistory(history);
  for (const char* name : {"Login page.png", "Invoice.png", "Demo.mp4"}) fs::remove(f.saveFolder() / name);

  HistoryWindow& w = window();
  // The window doesn't wait for the look at every file.
  EXPECT_EQ(w.entries().size(), 4u);
  // Waits for the look at the files without running the event loop, so its findings are complete
  // but not applied. Demo comes back in exactly this gap, and the result must be checked against
  // the disk again before an entry is dropped.
  QThreadPool::globalInstance()->waitForDone();
  std::ofstream(f.saveFolder() / "Demo.mp4") << "back again";
  // A capture taken meanwhile was never looked at, and stays.
  writeImage(f.saveFolder() / "New.png");
  f.model().historyService().remember(entryAt(f.saveFolder() / "New.png", CaptureKind::screenshot, 50));

  const std::vector<std::string> left = {"New.png", "Demo.mp4", "Login page.png", "Kept.png"};
  ASSERT_TRUE(QTest::qWaitFor([&] { return names(w.entries()) == left; })) << ::testing::PrintToString(names(w.entries()));
  // The entry stays but now names the copy as its file, because the original is gone for good.
  EXPECT_EQ(w.entries()[2].path, copy.string());
  ASSERT_TRUE(ModelFixture::settleFiles());
  EXPECT_EQ(names(HistoryStore(f.paths.historyFile()).load().entries), left);
}

// Plays the part of sync: a test sets the flag and the list directly and then calls
// `notifyChanged` itself, since changing the fields tells nobody. Opened and revealed captures are
// noted by name.
struct FakeOtherComputers final : OtherComputerCaptures {
  bool on = false;
  std::vector<SyncedCapture> list;
  std::vector<std::string> opened, revealed;
  int windows = 0;
  bool available() const override { return on; }
  std::vector<SyncedCapture> captures() const override { return list; }
  std::optional<fs::path> localFile(const SyncedCapture& c) const override {
    if (!c.hasFile) return std::nullopt;
    return fs::path("/downloads") / c.fileName;
  }
  void open(const SyncedCapture& c) override { opened.push_back(c.name); }
  void reveal(const SyncedCapture& c) override { revealed.push_back(c.name); }
  void showWindow() override { ++windows; }
};

TEST_F(HistoryWindowTest, OtherComputersShowOnlyWhileSyncSaysSoAndFollowItsChanges) {
  FakeOtherComputers others;
  // Set before the window is first made, so that the window finds it when it builds its section.
  f.otherComputers = &others;
  HistoryWindow& w = window();
  auto* section = w.findChild<QWidget*>("otherComputers");
  auto* button = w.findChild<QPushButton*>("otherComputersButton");
  EXPECT_TRUE(section->isHidden());
  EXPECT_TRUE(button->isHidden());

  SyncedCapture capture;
  capture.id = Uuid::random();
  capture.name = "Whiteboard";
  capture.fileName = "Whiteboard.png";
  capture.deviceName = "Studio";
  capture.hasFile = true;
  others.list = {capture};
  others.notifyChanged();
  EXPECT_TRUE(section->isHidden()) << "sync off";
  others.on = true;
  others.notifyChanged();
  EXPECT_FALSE(section->isHidden());
  EXPECT_FALSE(button->isHidden());
  button->click();
  EXPECT_EQ(others.windows, 1);
  auto* list = section->findChild<QListWidget*>();
  ASSERT_EQ(list->count(), 1);
  // Sends the signal a double click or Return would cause, without depending on where the row is
  // drawn.
  Q_EMIT list->itemActivated(list->item(0));
  EXPECT_EQ(others.opened, std::vector<std::string>{"Whiteboard"});
  // `others` is a local that goes when the test body ends, while the fixture lives a little
  // longer, so its pointer is cleared first.
  f.otherComputers = nullptr;
}

// Open and Show in Folder hand the file to the desktop; when nothing takes
// it, an alert names the file.
TEST(HistoryFiles, OpenAndShowInFolderNameTheFileWhenNothingTakesIt) {
  HistoryServiceFixture f;
  const fs::path file = f.fakes.folder.path() / "Screen Recording 1.mp4";
  std::ofstream(file) << "movie";
  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.kind = CaptureKind::recording;
  entry.path = file.string();
  f.setHistory(CaptureHistory{{entry}});

  f.historyService().openInDefaultApp(entry);
  f.historyService().reveal(entry);
  EXPECT_EQ(f.fakes.opener.opened, std::vector<fs::path>{file});
  ASSERT_EQ(f.fakes.opener.revealed.size(), 1u);
  EXPECT_EQ(f.fakes.opener.revealed.front(), std::vector<fs::path>{file});
  EXPECT_TRUE(f.fakes.alerts.shown.empty());

  // From here the desktop takes no file, so each of the two calls has to end in an alert. The
  // empty list just above shows that success says nothing.
  f.fakes.opener.handles = false;
  f.historyService().openInDefaultApp(entry);
  f.historyService().reveal(entry);
  ASSERT_EQ(f.fakes.alerts.shown.size(), 2u);
  for (const auto& [message, detail] : f.fakes.alerts.shown)
    EXPECT_NE(message.find("\u201CScreen Recording 1.mp4\u201D"), std::string::npos) << message;
  // The second alert comes from Show in Folder, and its detail names the folder so that the person
  // can go there by hand.
  EXPECT_NE(f.fakes.alerts.shown[1].second.find(f.fakes.folder.path().string()), std::string::npos)
      << f.fakes.alerts.shown[1].second;
}

TEST(HistoryThumbnails, DecodesSmallAndUpright) {
  TemporaryFolder folder;
  QFile out(QString::fromStdString((folder.path() / "Turned.jpg").string()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  // Orientation 6 means the stored picture has to be turned a quarter clockwise for viewing, so 80
  // by 40 becomes 40 by 80. It is smaller than the limit of 480 and isn't enlarged.
  out.write(orientedJpeg(redLeftBlueRight(80, 40), 6));
  out.close();
  auto upright = HistoryThumbnails::decodeImage(folder.path() / "Turned.jpg", 480);
  ASSERT_TRUE(upright);
  ASSERT_EQ(upright->size(), QSize(40, 80));
  // Turned clockwise, the stored left (red) half is now on top.
  EXPECT_GT(qRed(upright->pixel(20, 10)), 200);
  EXPECT_GT(qBlue(upright->pixel(20, 70)), 200);

  writeImage(folder.path() / "Wide.png", 2000, 1000);
  auto wide = HistoryThumbnails::decodeImage(folder.path() / "Wide.png", 480);
  ASSERT_TRUE(wide);
  // The longer side is brought to 480: 2000 by 1000 shrinks by the same factor both ways to 480 by
  // 240.
  EXPECT_EQ(wide->size(), QSize(480, 240));
  std::ofstream(folder.path() / "Broken.png") << "not a picture";
  EXPECT_FALSE(HistoryThumbnails::decodeImage(folder.path() / "Broken.png", 480));
}

TEST(HistoryThumbnails, DecodeOnceKeepOnDiskPrivatelyAndRetryAfterAFailure) {
  TemporaryFolder folder;
  fs::path movie = folder.path() / "Clip.mp4";
  std::ofstream(movie) << "frames";
  // Atomic because the decoder below is called away from this thread while the test waits.
  std::atomic<int> decodes = 0;
  std::atomic<bool> fails = true;
  auto options = [&] {
    HistoryThumbnails::Options o;
    o.diskFolder = folder.path() / "cache" / "thumbnails";
    o.firstFrame = [&](const fs::path&, int pixels) -> std::optional<QImage> {
      ++decodes;
      EXPECT_EQ(pixels, HistoryThumbnails::recordingPixels);
      if (fails) return std::nullopt;
      return patternImage(60, 30);
    };
    return o;
  };
  HistoryEntry clip = entryAt(movie, CaptureKind::recording, 1);
  {
    HistoryThumbnails thumbnails(options());
    // No file: nothing happens.
    thumbnails.load(clip, std::nullopt);
    EXPECT_FALSE(thumbnails.isLoading(clip.id));
    thumbnails.load(clip, movie);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !thumbnails.isLoading(clip.id); }));
    // The failure ends the loading but isn't remembered as an answer, so the next load tries
    // again.
    EXPECT_EQ(thumbnails.image(clip.id), nullptr);
    fails = false;
    // Made before the load, so the signal can't slip past it.
    QSignalSpy ready(&thumbnails, &HistoryThumbnails::imageReady);
    thumbnails.load(clip, movie);
    thumbnails.load(clip, movie);  // while the first runs
    ASSERT_TRUE(ready.wait(5000));
    // One failed decode and one that worked. The second request made while the first was running
    // joined it and added none.
    EXPECT_EQ(decodes, 2);
    ASSERT_NE(thumbnails.image(clip.id), nullptr);
    EXPECT_EQ(thumbnails.image(clip.id)->size(), QSize(60, 30));
    thumbnails.load(clip, movie);
    EXPECT_FALSE(thumbnails.isLoading(clip.id));
  }
  struct stat info {};
  ASSERT_EQ(::stat((folder.path() / "cache" / "thumbnails").c_str(), &info), 0);
  // The folder is open to its owner alone, and so is the picture in it: thumbnails show what was
  // on the person's screen.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  auto kept = HistoryThumbnails::diskName(folder.path() / "cache" / "thumbnails", movie);
  ASSERT_TRUE(kept);
  ASSERT_EQ(::stat(kept->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A new window reads it from disk; a changed file is decoded again.
  {
    HistoryThumbnails thumbnails(options());
    QSignalSpy ready(&thumbnails, &HistoryThumbnails::imageReady);
    thumbnails.load(clip, movie);
    ASSERT_TRUE(ready.wait(5000));
    // Still 2, though this loader is new and its memory empty: the picture came from the disk.
    EXPECT_EQ(decodes, 2);
    std::ofstream(movie, std::ios::app) << " and more";
    // The name on disk depends on the state of the file as well as its path, so after the change
    // the old picture is simply no longer found.
    EXPECT_NE(HistoryThumbnails::diskName(folder.path() / "cache" / "thumbnails", movie), kept);
  }
}

TEST(HistoryThumbnails, DiskStaysWithinItsBoundLeastRecentlyUsedGoingFirst) {
  TemporaryFolder folder;
  fs::path cache = folder.path() / "thumbnails";
  fs::create_directories(cache);
  // Five pictures of 1,000 bytes, used at seconds 1…5, and two files that
  // are not pictures of ours.
  auto name = [](int i) { return std::string(63, 'a') + char('0' + i); };
  for (int i = 1; i <= 5; ++i) {
    fs::path file = cache / name(i);
    std::ofstream(file) << std::string(1000, 'x');
    // Sets both the access and the modification time, so the order of use is fixed no matter how
    // fast the files are written.
    timespec times[2] = {{i, 0}, {i, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }
  std::ofstream(cache / "Notes.txt") << std::string(5000, 'x');
  std::ofstream(cache / (name(9) + ".part")) << std::string(5000, 'x');
  auto left = [&] {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(cache)) names.insert(item.path().filename().string());
    return names;
  };

  // The five pictures come to exactly 5000 bytes. The two other files add 10,000 more but aren't
  // counted, or something would have to go here.
  HistoryThumbnails::trimDisk(cache, 5000);
  EXPECT_EQ(left().size(), 7u) << "within the bound: nothing goes";

  // A kept picture used long ago is read for a tile: that marks it used now.
  fs::path movie = folder.path() / "Clip.mp4";
  std::ofstream(movie) << "frames";
  auto kept = HistoryThumbnails::diskName(cache, movie);
  ASSERT_TRUE(kept);
  ASSERT_TRUE(patternImage(10, 10).save(QString::fromStdString(kept->string()), "PNG"));
  // Second 0 is older than the five pictures, so without being used again this one would be the
  // first to go.
  timespec old[2] = {{0, 0}, {0, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, kept->c_str(), old, 0), 0);
  HistoryThumbnails::Options o;
  o.diskFolder = cache;
  o.diskBytes = 1 << 20;
  // The decoder yields nothing, so a picture that becomes ready can only have come from the disk.
  o.firstFrame = [](const fs::path&, int) -> std::optional<QImage> { return std::nullopt; };
  {
    HistoryThumbnails thumbnails(o);
    QSignalSpy ready(&thumbnails, &HistoryThumbnails::imageReady);
    thumbnails.load(entryAt(movie, CaptureKind::recording, 1), movie);
    ASSERT_TRUE(ready.wait(5000)) << "read from disk";
  }
  // Leaves room for the kept picture and two of 1,000 bytes. Reading it has made it the most
  // recent, so 4 and 5 stay with it and 1 to 3 go.
  HistoryThumbnails::trimDisk(cache, 2000 + std::int64_t(fs::file_size(*kept)));
  EXPECT_EQ(left(), (std::set<std::string>{name(4), name(5), kept->filename().string(), "Notes.txt",
                                           name(9) + ".part"}));

  // Opening trims to the bound, off the UI thread.
  o.diskBytes = 0;
  // A bound of 0 clears out all of the loader's own pictures and still leaves the two files that
  // aren't its own.
  HistoryThumbnails thumbnails(o);
  EXPECT_TRUE(QTest::qWaitFor([&] { return left() == std::set<std::string>{"Notes.txt", name(9) + ".part"}; }));
  HistoryThumbnails::trimDisk(folder.path() / "missing", 0);  // no folder: nothing happens
}

TEST(HistoryThumbnails, MemoryStaysWithinItsBoundAndWaitingLoadsOfHiddenTilesAreDropped) {
  TemporaryFolder folder;
  HistoryThumbnails::Options o;
  // With a single thread one decode runs and the other requests wait in line, which is the state
  // in which they can still be dropped.
  o.threads = 1;
  // At 4 bytes a pixel each picture takes 40,000 bytes, so the bound is 120,000.
  o.memoryBytes = 3 * 100 * 100 * 4;  // three pictures of 100 × 100
  std::atomic<int> decodes = 0;
  o.firstFrame = [&](const fs::path&, int) -> std::optional<QImage> {
    ++decodes;
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
  };
  HistoryThumbnails thumbnails(o);
  std::vector<HistoryEntry> entries;
  for (int i = 0; i < 6; ++i) {
    fs::path file = folder.path() / ("Clip " + std::to_string(i) + ".mp4");
    std::ofstream(file) << i;
    entries.push_back(entryAt(file, CaptureKind::recording, i));
    thumbnails.load(entries.back(), file);
  }
  // Only the first and the last asked stay wanted.
  thumbnails.keepOnly({entries.front().id, entries.back().id});
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return thumbnails.isLoading(e.id); });
  }));
  EXPECT_LE(decodes, 3) << "one already running, and the two still wanted";
  EXPECT_NE(thumbnails.image(entries.back().id), nullptr);
  // Asks again for the four that were let go. With the first and the last that makes six pictures,
  // twice what the bound allows.
  for (int i = 1; i < 5; ++i) thumbnails.load(entries[std::size_t(i)], entries[std::size_t(i)].path);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return thumbnails.isLoading(e.id); });
  }));
  int held = 0;
  for (const HistoryEntry& e : entries) held += thumbnails.image(e.id) != nullptr;
  EXPECT_LE(held, 3);
  // Guards against passing by keeping nothing at all.
  EXPECT_GE(held, 1);
}

}  // namespace
}  // namespace pictrove
