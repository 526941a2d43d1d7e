// Before-and-after pairs from labelled history captures, checked with
// setfattr, pngcheck and gifsicle.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "App/Pairs/PairService.h"
#include "App/Pairs/PairSession.h"
#include "App/History/HistoryService.h"
#include "App/Pairs/PairWindow.h"
#include "Core/Pairs/PairLayout.h"
#include "tests/App/PairServiceFixture.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Writes a patterned PNG of the asked size into the fixture's folder and returns an entry that
// describes it. The entry joins the history when the caller remembers it. The seconds value goes
// into the pattern and also offsets the date, so a larger number means a later capture.
HistoryEntry screenshot(PairServiceFixture& f, const std::string& name, QSize size, std::int64_t seconds) {
  fs::path file = f.fakes.folder.path() / name;
  patternImage(size.width(), size.height(), int(seconds)).save(QString::fromStdString(file.string()), "PNG");
  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.path = file.string();
  entry.date = Date(1781234000 + seconds);
  entry.pixelWidth = size.width();
  entry.pixelHeight = size.height();
  return entry;
}

// Puts the label on the file itself as an extended attribute, so the PNG must already be written.
// A failed ASSERT here leaves this helper alone: the failure is recorded, but the calling test
// goes on to its next line.
void label(const HistoryEntry& entry, const std::string& value) {
  ProgramRun set = runProgram("/usr/bin/setfattr", {"-n", "user.dev.lumvik.pictrove.label", "-v", value, entry.path});
  ASSERT_EQ(set.status, 0) << set.err;
}

// Gives an empty list when the clipboard has no data object, so that a contains() check fails
// normally instead of reading through null.
QStringList clipboardFormats() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr ? data->formats() : QStringList();
}

TEST(Pairs, LabelledCapturesMakeAPNGInHistoryAndALoopingGIFOutsideIt) {
  PairServiceFixture f;
  f.change([](CapturePreferences& p) { p.beforeAfterPairs = true; });
  // The after capture is the older of the two, one second before the before capture. Roles taken
  // from the order in time would come out swapped, so the checks below hold only if the labels
  // decide.
  HistoryEntry after = screenshot(f, "after.png", {300, 200}, 1);
  HistoryEntry before = screenshot(f, "before.png", {360, 240}, 2);
  HistoryEntry newest = screenshot(f, "newest.png", {320, 200}, 3);
  label(after, "after");
  label(before, "before");
  // Only the exact word counts.
  label(newest, "Before");
  for (const HistoryEntry& entry : {after, before, newest}) f.historyService().remember(entry);

  f.pairs().pairLastBeforeAndAfter();
  PairWindow* window = PairWindow::current();
  ASSERT_NE(window, nullptr);
  PairSession& session = window->session();
  EXPECT_EQ(session.before(), fs::path(before.path));
  EXPECT_EQ(session.after(), fs::path(after.path));
  // Counted before anything is exported, so the later checks measure what the exports add.
  std::size_t remembered = f.history().entries.size();

  session.copyForPullRequest();
  ASSERT_TRUE(session.saved());
  fs::path png = *session.saved();
  EXPECT_EQ(png.filename(), "after before and after.png");
  ProgramRun check = runProgram("/usr/bin/pngcheck", {png.string()});
  EXPECT_EQ(check.status, 0) << check.out;
  // The expected canvas comes from the same layout code, with the before size first and the after
  // size second. Swapping these arguments would describe a different pair.
  PairLayout layout = PairLayout::make({360, 240}, {300, 200}, PairArrangement::automatic, PairLayout::maximumSide);
  QImage written(QString::fromStdString(png.string()));
  EXPECT_EQ(written.size(), QSize(int(layout.canvas.width), int(layout.canvas.height)));
  EXPECT_EQ(f.history().entries.size(), remembered + 1);
  EXPECT_EQ(f.history().entries.front().path, png.string());
  EXPECT_TRUE(clipboardFormats().contains("image/png"));
  EXPECT_TRUE(clipboardFormats().contains("text/uri-list"));

  // Unchanged, a second copy writes nothing new.
  session.copyMarkdown();
  EXPECT_EQ(session.saved(), png);

  session.setGIF(true);
  session.copyForPullRequest();
  ASSERT_TRUE(session.saved());
  fs::path gif = *session.saved();
  EXPECT_EQ(gif.extension(), ".gif");
  ProgramRun info = runProgram("/usr/bin/gifsicle", {"--info", gif.string()});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("2 images"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("loop forever"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("delay 1.20s"), std::string::npos) << info.out;
  QImage firstFrame(QString::fromStdString(gif.string()));
  EXPECT_LE(std::max(firstFrame.width(), firstFrame.height()), 1200);
  // Still one more than at the start: that one is the PNG, and writing the GIF added no entry.
  EXPECT_EQ(f.history().entries.size(), remembered + 1);
  EXPECT_TRUE(clipboardFormats().contains("image/gif"));
  EXPECT_TRUE(clipboardFormats().contains("text/uri-list"));
  window->close();
}

TEST(Pairs, OneScreenshotOrAMissingFileOpensNoWindow) {
  PairServiceFixture f;
  f.change([](CapturePreferences& p) { p.beforeAfterPairs = true; });
  if (PairWindow* old = PairWindow::current()) old->close();
  HistoryEntry only = screenshot(f, "only.png", {100, 80}, 1);
  HistoryEntry gone = screenshot(f, "gone.png", {100, 80}, 2);
  // The entry keeps its path and date while the file is gone, which is how a capture deleted
  // outside the program looks.
  fs::remove(gone.path);
  PairWindow* before = PairWindow::current();
  f.pairs().showPair(only, gone);
  EXPECT_EQ(PairWindow::current(), before);
}

}  // namespace
}  // namespace pictrove
