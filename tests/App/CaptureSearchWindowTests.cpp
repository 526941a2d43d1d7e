// The Search Captures window over the real index and history: what it lists
// and says, that only the latest query's answer is shown, and that index
// changes are written in one save a burst, and at quit.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "App/AI/AIController.h"
#include "App/History/HistoryService.h"
#include "App/AI/AIWindows.h"
#include "App/AI/CaptureSearchWindow.h"
#include "App/Editor/EditorOpener.h"
#include "App/Palette/ActionRunner.h"
#include "Core/AI/SearchIndexStore.h"
#include "tests/App/AIControllerFixture.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

// Feeds screenshots into a real history and search index, types queries into the window's field
// and reads back its hits, its texts and the index file on disk. A test calls capture(), which
// stores the recognised text before the history learns of the entry, then sets the field and waits
// in settle() until the search is over. The fixture starts with the AI controller alone;
// useTheModel() swaps in the whole model and must come before the first capture, as the helpers
// then work on the model only. OpenedEditors notes the names the window asks to open, and
// FileWrites counts the saves of the index file.
struct OpenedEditors final : EditorOpener {
  std::vector<std::string> names;
  void open(const QImage&, double, const std::optional<std::filesystem::path>&, const std::string& baseName,
            const std::optional<Uuid>&) override {
    names.push_back(baseName);
  }
  void openUnsaved(const QImage&, double, const std::string&) override {}
};

// Counts the times a file is written in place or moved into place, as the
// kernel reports them.
class FileWrites {
 public:
  // The folder is watched, not the file: a file moved into place is a new inode, which a watch on
  // the old one would miss. The folder must therefore exist first.
  explicit FileWrites(const std::filesystem::path& file) : name_(file.filename().string()) {
    std::filesystem::create_directories(file.parent_path());
    // Without IN_NONBLOCK, count() would hang in read() once the waiting events are used up.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // One flag covers writing in place, the other a rename onto the name. A temporary file written
    // in the same folder is reported under its own name and so isn't counted.
    inotify_add_watch(fd_, file.parent_path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
  }
  ~FileWrites() { ::close(fd_); }

  // Returns the total since construction, not since the last call; events queued in the kernel are
  // drained and added each time.
  int count() {
    // Aligned because the bytes are read as inotify_event structures.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        // A length of 0 means the event carries no name.
        if (event->len > 0 && name_ == event->name) ++count_;
        // Records vary in size: the fixed header is followed by len bytes, which hold the name and
        // its padding.
        p += sizeof(inotify_event) + event->len;
      }
    return count_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  int count_ = 0;
};

// The AI controller alone; the cases where the window opens the editor or
// opens as the palette's action keep the whole model, which they take first.
class CaptureSearch : public ::testing::Test {
 protected:
  CaptureSearch() { searchOn(); }

  void useTheModel() {
    whole = std::make_unique<ModelFixture>();
    whole->model().shellWindows().editor = &editors;
    // The model comes with preferences of its own, so the switch set by the constructor has to be
    // set again here.
    searchOn();
  }
  // This and the next three helpers choose the model as soon as it exists, so a test never has to
  // know which of the two it runs on.
  ModelFixture& fakes() { return whole ? *whole : f.fakes; }
  AIController& ai() { return whole ? whole->model().ai() : f.ai(); }
  HistoryService& historyService() { return whole ? whole->model().historyService() : f.historyService(); }
  void change(const std::function<void(CapturePreferences&)>& edit) {
    if (whole) whole->change(edit);
    else f.change(edit);
  }
  void searchOn() {
    change([](CapturePreferences& p) { p.ai.search = true; });
    EXPECT_TRUE(ModelFixture::settleFiles());  // the index file read
  }

  // A screenshot file in the history, indexed with `text` and `smartName`.
  HistoryEntry capture(const std::string& file, const std::string& text,
                       std::optional<std::string> smartName = std::nullopt) {
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = (fakes().saveFolder() / file).string();
    std::filesystem::create_directories(fakes().saveFolder());
    patternImage(40, 30).save(QString::fromStdString(entry.path));
    // Each capture is dated one second after the one before, which makes the newest-first order
    // certain however fast the test runs.
    entry.date = Date{1781234567.0 + ++clock};
    RecognizedLine line;
    line.text = text;
    // Filed under the path before remember(), so the text and name are already there when the
    // entry enters the history.
    ai().namedCaptures[entry.path] = {std::move(smartName), RecognizedPage({line})};
    historyService().remember(entry);
    // The history's copy comes back as a change of the history, which an
    // open window searches anew: done before the test looks.
    EXPECT_TRUE(ModelFixture::settleFiles());
    return entry;
  }

  CaptureSearchWindow& window() { return CaptureSearchWindow::show(ai()); }
  // False when the search is still running after 10 seconds, so callers assert it before they read
  // the hits.
  bool settle(CaptureSearchWindow& w) {
    return QTest::qWaitFor([&] { return !w.isSearching(); }, 10000);
  }
  static std::vector<std::string> names(const CaptureSearchWindow& w) {
    std::vector<std::string> out;
    for (const SearchHit& hit : w.hits()) out.push_back(hit.entry.fileName());
    return out;
  }

  AIControllerFixture f;
  OpenedEditors editors;
  // Declared after editors and so destroyed before it: the model holds a plain pointer to editors,
  // which stays valid for the model's whole life.
  std::unique_ptr<ModelFixture> whole;
  int clock = 0;
};

TEST_F(CaptureSearch, ListsMatchesBestFirstAndSaysWhyWhenThereAreNone) {
  // The cases share one fixture and run in order. Captures are added at the first case that wants
  // them and stay, so the empty-history cases have to come first.
  struct Case {
    const char* name;
    bool withCaptures;
    QString query;
    std::vector<std::string> listed;
    QString emptyTitle, emptyDescription;
  } cases[] = {
      {"empty history, empty field", false, "", {}, "No recent captures", "Captures show up here once they are saved."},
      {"empty history, only punctuation", false, " ?! ", {}, "No matches", "Try another word."},
      {"every capture newest first", true, "", {"Gamma.png", "Beta.png", "Alpha.png"}, "", ""},
      {"only punctuation lists everything", true, " - ", {"Gamma.png", "Beta.png", "Alpha.png"}, "", ""},
      {"every word must match", true, "invoice total", {"Alpha.png"}, "", ""},
      {"names before text", true, "beta", {"Beta.png", "Gamma.png"}, "", ""},
      {"nothing matches", true, "zebra", {}, "No matches", "Try another word."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.withCaptures && f.history().entries.empty()) {
      capture("Alpha.png", "Invoice total 40 euros");
      capture("Beta.png", "release notes");
      capture("Gamma.png", "beta tester list");
    }
    CaptureSearchWindow& w = window();
    w.field()->setText(c.query);
    ASSERT_TRUE(settle(w));
    // For "beta", Beta.png matches by name and Gamma.png only by its text "beta tester list", so
    // Beta.png leads although Gamma.png is newer.
    EXPECT_EQ(names(w), c.listed);
    EXPECT_EQ(w.list()->count(), int(c.listed.size()));
    if (c.listed.empty()) {
      EXPECT_TRUE(w.emptyTitle()->isVisible());
      EXPECT_EQ(w.emptyTitle()->text(), c.emptyTitle);
      EXPECT_EQ(w.emptyDescription()->text(), c.emptyDescription);
    } else {
      EXPECT_FALSE(w.emptyTitle()->isVisible());
    }
  }
}

TEST_F(CaptureSearch, OnlyTheLatestQuerysAnswerIsShown) {
  capture("Alpha.png", "first");
  capture("Beta.png", "second");
  CaptureSearchWindow& w = window();
  ASSERT_TRUE(settle(w));
  // Opening the window has already led to an answer, so the count is compared with this starting
  // value.
  const int before = w.answersShown();
  // Typed faster than the searches answer.
  for (const char* typed : {"a", "al", "alpha", "b", "be", "beta"}) w.field()->setText(QString::fromLatin1(typed));
  ASSERT_TRUE(settle(w));
  // Gives answers to the overtaken queries time to arrive; one shown late would raise the count or
  // replace the hits.
  QTest::qWait(50);
  EXPECT_EQ(w.answersShown(), before + 1);
  EXPECT_EQ(names(w), std::vector<std::string>{"Beta.png"});
}

TEST_F(CaptureSearch, RowsShowTheSmartNameAndReturnOpensTheFirstHit) {
  useTheModel();
  HistoryEntry named = capture("Screenshot 1.png", "checkout failed", std::string("Checkout page error"));
  HistoryEntry plain = capture("Screenshot 2.png", "checkout worked");
  CaptureSearchWindow& w = window();
  EXPECT_EQ(w.title(named), QStringLiteral("Checkout page error"));
  EXPECT_EQ(w.title(plain), QStringLiteral("Screenshot 2.png"));
  // The title may be the smart name, so the line below it still carries the file name.
  EXPECT_TRUE(CaptureSearchWindow::metaLine(named).startsWith(QStringLiteral("Screenshot 1.png, ")));

  w.field()->setText(QStringLiteral("failed"));
  ASSERT_TRUE(settle(w));
  ASSERT_EQ(names(w), std::vector<std::string>{"Screenshot 1.png"});
  EXPECT_EQ(w.hits().front().snippet, std::optional<std::string>("checkout failed"));
  QTest::keyClick(w.field(), Qt::Key_Return);
  // The editor gets the file name without its extension, not the smart name.
  EXPECT_EQ(editors.names, std::vector<std::string>{"Screenshot 1"});
  EXPECT_TRUE(w.isVisible()) << "stays open";

  w.field()->setText(QStringLiteral("nothing like it"));
  ASSERT_TRUE(settle(w));
  QTest::keyClick(w.field(), Qt::Key_Return);
  EXPECT_EQ(editors.names.size(), 1u) << "no hit, nothing opens";
}

TEST_F(CaptureSearch, OneWindowKeepsItsQueryPrunesEachTimeAndFollowsTheTextSearchSwitch) {
  useTheModel();
  HistoryEntry gone = capture("Gone shot.png", "old");
  capture("Kept shot.png", "new");
  CaptureSearchWindow& first = window();
  first.field()->setText(QStringLiteral("shot"));
  EXPECT_FALSE(first.footnote()->isVisible());
  first.close();
  std::filesystem::remove(gone.path);
  // The saved file and the history's copies are both gone now, so Gone shot.png has no file left,
  // while Kept shot.png still has its saved one.
  std::filesystem::remove_all(whole->paths.historyFolder());
  EXPECT_TRUE(whole->model().actions().runIfEnabled(ActionID::searchCaptures, PaletteTarget{}));
  CaptureSearchWindow& second = *ai().windows().search;
  // The same address shows that closing only hid the window, which is why the query is still in
  // the field.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.field()->text(), QStringLiteral("shot"));
  ASSERT_TRUE(settle(second));
  EXPECT_EQ(names(second), std::vector<std::string>{"Kept shot.png"}) << "pruned at opening";

  change([](CapturePreferences& p) { p.ai.search = false; });
  EXPECT_TRUE(second.footnote()->isVisible());
  ASSERT_TRUE(settle(second));
  EXPECT_EQ(names(second), std::vector<std::string>{"Kept shot.png"}) << "file names are still searched";
}

TEST_F(CaptureSearch, IndexChangesAreSavedOnceABurstAndAtQuit) {
  // Created ahead of the captures, so that no save they cause goes uncounted.
  FileWrites writes(f.fakes.paths.searchIndexFile());
  for (int i = 0; i < 5; ++i) capture("Shot " + std::to_string(i) + ".png", "words " + std::to_string(i));
  EXPECT_EQ(writes.count(), 0) << "not at every change";
  ASSERT_TRUE(QTest::qWaitFor([&] { return writes.count() > 0; }, AIController::indexSaveDelayMs * 4));
  // Waits longer than one full delay after the first save, so a second save from the same burst
  // would show up in the count.
  QTest::qWait(AIController::indexSaveDelayMs + 200);
  ASSERT_TRUE(ModelFixture::settleFiles());
  EXPECT_EQ(writes.count(), 1);
  EXPECT_EQ(f.ai().index().entries(), SearchIndexStore(f.fakes.paths.searchIndexFile()).load().entries());

  capture("Last.png", "last words");
  // A copy, because restart() replaces the controller that owns the index.
  const auto latest = f.ai().index().entries().value();
  EXPECT_EQ(writes.count(), 1);
  f.restart();  // quitting: the waiting save is written before the AI goes
  // Checked without waiting: the save has to be finished by the time restart() returns.
  EXPECT_EQ(writes.count(), 2);
  EXPECT_EQ(SearchIndexStore(f.fakes.paths.searchIndexFile()).load().entries(), latest);
  EXPECT_TRUE(f.ai().indexLoading());
  ASSERT_TRUE(ModelFixture::settleFiles());  // read on first use, off the GUI thread
  EXPECT_EQ(f.ai().index().entries(), latest);
}

}  // namespace
}  // namespace pictrove
