// The command palette on fakes: its state, its keys, what opens it on which
// subject, the shortcuts it owns, and what the runner does with every action.
#include <gtest/gtest.h>

#include <fstream>

#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QAbstractButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Shell/DesktopService.h"
#include "App/AI/AIController.h"
#include "App/Editor/EditorSession.h"
#include "App/Editor/EditorWindow.h"
#include "App/Editor/EditorWindows.h"
#include "App/Palette/ActionRunner.h"
#include "App/Palette/ActionsInThisBuild.h"
#include "App/Palette/CommandPalette.h"
#include "App/Palette/CommandPaletteView.h"
#include "App/Palette/PalettePanel.h"
#include "App/Palette/PaletteState.h"
#include "App/Palette/RequirementSettingsTab.h"
#include "App/Settings/SettingsView.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/QuickAccess/QuickAccessCardView.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/QuickAccess/QuickAccessPanel.h"
#include "Core/Actions/ActionCatalog.h"
#include "Core/Actions/ActionHotkeyRules.h"
#include "Core/Actions/ActionRules.h"
#include "Core/Base/FilePath.h"
#include "App/Capture/CaptureService.h"
#include "App/Compression/CompressSizeQuestion.h"
#include "App/Compression/CompressToSize.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/EditorUses.h"
#include "tests/App/QuickAccessSupport.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using Kind = ActionAvailability::Kind;

// Builds a palette row from a real catalogue action, with that action's own title and keywords, so
// ranking works on the words people see. The id must be in the catalogue, because the looked-up
// action is dereferenced straight away.
PaletteItem row(const char* id, ActionAvailability availability = ActionAvailability::enabled()) {
  const AppAction* action = ActionCatalog::action(ActionID(id));
  return PaletteItem{*action, action->title, action->keywords, std::nullopt, std::move(availability)};
}

// --- The state of one opening ---

struct StateRun {
  // Ids of the rows that were run, in the order they ran. Together with the beep count it tells a
  // row that ran from a Return that had nothing to run.
  std::vector<std::string> ran;
  int beeps = 0;
  // The two callbacks hold a pointer to this StateRun, so it must outlive the state it makes and
  // stay where it is. The subject text plays no part in the tests that use it.
  PaletteState make(std::vector<PaletteItem> items) {
    return PaletteState("Last capture: a.png", std::move(items), {}, nullptr,
                        [this](const PaletteItem& i) { ran.push_back(i.id()); }, [this] { ++beeps; });
  }
};

TEST(PaletteState, MovingWrapsAtBothEndsAndDoesNothingWithoutRows) {
  struct Case {
    // Read a case as rows, starting row, step and expected row. With 3 rows, row 2 plus 1 wraps to
    // 0 and row 0 minus 1 wraps to 2. A single row wraps onto itself, and an empty list stays at 0
    // rather than dividing by its count.
    int rows, from, step, to;
  } cases[] = {{3, 0, 1, 1}, {3, 2, 1, 0}, {3, 0, -1, 2}, {3, 1, -1, 0}, {1, 0, 1, 0}, {1, 0, -1, 0}, {0, 0, 1, 0},
               {0, 0, -1, 0}};
  // Three ids, so a case can ask for three rows at most.
  const char* ids[] = {"captureArea", "captureWindow", "captureFullScreen"};
  for (const Case& c : cases) {
    std::vector<PaletteItem> items;
    for (int i = 0; i < c.rows; ++i) items.push_back(row(ids[i]));
    StateRun r;
    PaletteState state = r.make(items);
    state.setSelection(c.from);
    state.move(c.step);
    EXPECT_EQ(state.selection(), c.to) << c.rows << " rows, from " << c.from << " by " << c.step;
  }
}

TEST(PaletteState, TypingPutsTheSelectionBackOnTopAndReturnRunsTheRankedRow) {
  StateRun r;
  PaletteState state = r.make({row("captureArea"), row("captureWindow"), row("captureFullScreen")});
  int queries = 0, selections = 0;
  state.queryChanged = [&] { ++queries; };
  state.selectionChanged = [&] { ++selections; };
  // Two moves take the selection from 0 to 2. Without them the check that typing resets it to 0
  // would pass even if typing left it alone.
  state.move(1);
  state.move(1);
  EXPECT_EQ(selections, 2);
  state.setQuery("full");
  EXPECT_EQ(state.selection(), 0);
  EXPECT_EQ(queries, 1);
  state.setQuery("full");  // the same query tells nobody
  EXPECT_EQ(queries, 1);
  // The selection is 0 and the first item given was captureArea, yet captureFullScreen must run.
  // This shows that the selection is an index into the ranked rows and not into the items as they
  // were handed over.
  state.runSelected();
  EXPECT_EQ(r.ran, std::vector<std::string>{"captureFullScreen"});
  EXPECT_EQ(r.beeps, 0);

  state.setQuery("zzzz");
  ASSERT_TRUE(state.ranked().empty());
  // With nothing ranked, Return beeps and runs nothing; the one id in the list is still the one
  // from the run above.
  state.runSelected();
  EXPECT_EQ(r.beeps, 1);
  EXPECT_EQ(r.ran.size(), 1u);
}

TEST(PaletteState, DisabledRowsRankAfterEnabledOnes) {
  StateRun r;
  // The disabled row is handed over first, so a ranking that merely kept the given order would
  // fail here.
  PaletteState state = r.make({row("copy", ActionAvailability::disabled("There is no capture yet.")),
                               row("captureArea")});
  std::vector<PaletteItem> ranked = state.ranked();
  ASSERT_EQ(ranked.size(), 2u);
  EXPECT_EQ(ranked[0].id(), "captureArea");
  EXPECT_EQ(ranked[1].id(), "copy");
}

// The rows of a palette as a person sees them, in its panel's size.
struct ShownPalette {
  // Declared before the panel on purpose: members are destroyed in reverse order, so the panel and
  // the view inside it are gone before the state they were given.
  PaletteState state;
  QWidget panel;
  // Owned by the panel as its Qt child, so nothing here deletes it.
  CommandPaletteView* view = nullptr;
  // Shows the real view at the real panel size and without margins, since row heights, wrapping
  // and scrolling depend on that size. It then waits until the window is exposed and handles the
  // queued events, so that tests read a finished layout. The run callback does nothing unless a
  // test passes its own.
  explicit ShownPalette(std::vector<PaletteItem> items, PaletteState::Run run = [](const PaletteItem&) {})
      : state("Last capture: a.png", std::move(items), {}, nullptr, std::move(run), [] {}) {
    panel.setFixedSize(PalettePanel::width, PalettePanel::height);
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new CommandPaletteView(state, &panel);
    layout->addWidget(view);
    panel.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QApplication::processEvents();
  }
  QListView& list() const { return *view->list(); }
  // The rectangle is in viewport coordinates, which is why the tests compare it with the
  // viewport's rect and not with the list's. The selection is used directly as the model row, so
  // the model must list the rows in ranked order.
  QRect selectedRect() const { return list().visualRect(list().model()->index(state.selection(), 0)); }
};

// Arrowing through every row, with the pointer resting over the list, keeps
// the selection on the row arrowed to, each one whole in view; a row whose
// explanation is longer than a line grows to hold all of it.
TEST(PaletteView, TheSelectedRowIsAlwaysWholeInViewAndNoExplanationIsCut) {
  // Long enough to need two lines or more at the panel's width, which the test asserts further
  // down before it relies on it.
  const std::string longReason =
      "Window captures need a window to capture, and the desktop shows no other windows to pick from here; open "
      "one and try again, or capture an area of the screen instead, which works on every desktop.";
  std::vector<PaletteItem> items;
  // Counts through the catalogue so that the rows at 1, 4, 7 and so on are disabled with the long
  // reason. Since disabled rows rank after enabled ones, the tall rows gather at the end of the
  // list, giving it rows of unequal height to scroll through.
  int n = 0;
  for (const AppAction& a : ActionCatalog::all())
    items.push_back(PaletteItem{a, a.title, a.keywords, std::nullopt,
                                n++ % 3 == 1 ? ActionAvailability::disabled(longReason) : ActionAvailability::enabled()});
  ShownPalette shown(items);
  QListView& list = shown.list();
  const int rows = int(shown.state.ranked().size());
  // With a handful of rows nothing would need to scroll, and the checks on visibility would prove
  // little.
  ASSERT_GT(rows, 20);
  // The pointer rests in the lower part of the list, as when the palette opens under it.
  QTest::mouseMove(list.viewport(), QPoint(100, list.viewport()->height() - 20));
  QApplication::processEvents();
  // The pointer move above may have selected the row beneath it, so the walk is put back to a
  // known start.
  shown.state.setSelection(0);
  // Two full rounds downwards, so the step from the last row back to the first is taken too. With
  // 30 rows, pass 30 expects row 0 again. The check on the selection is an ASSERT because one
  // stray row would make all later passes fail as well.
  for (int i = 0; i < 2 * rows; ++i) {
    // Scrolling slides other rows under the resting pointer. Handling the events here gives a
    // hover that wrongly follows the scroll the chance to steal the selection before it is
    // checked.
    QApplication::processEvents();
    ASSERT_EQ(shown.state.selection(), i % rows) << "the selection left the row arrowed to";
    EXPECT_TRUE(list.viewport()->rect().contains(shown.selectedRect()))
        << "row " << i % rows << " at " << shown.selectedRect().y() << "–" << shown.selectedRect().bottom()
        << " in a list " << list.viewport()->height() << " high";
    shown.state.move(1);
  }
  // Upwards too, wrapping from the first row to the last.
  for (int i = 0; i < rows; ++i) {
    // The downward walk ended after a whole number of rounds, on row 0, so the first step up goes
    // straight to the last row.
    shown.state.move(-1);
    QApplication::processEvents();
    EXPECT_TRUE(list.viewport()->rect().contains(shown.selectedRect())) << "row " << shown.state.selection();
  }

  // All of the explanation fits: as many lines as its words need beside the symbol.
  const QFontMetrics title(list.font());
  QFont small = list.font();
  // The explanation is measured in a font 0.85 times the size of the list's, while the title keeps
  // the full size.
  small.setPointSizeF(small.pointSizeF() * 0.85);
  const QFontMetrics caption(small);
  const int textWidth = list.viewport()->width() - 2 * list.spacing() - 20 - 32;
  // An estimate from the unwrapped width: a reason 1300 pixels wide in a column of 500 gives 1300
  // / 500 + 1 = 3 lines. Breaking between words can leave lines partly empty, so the row may
  // rightly be taller, and the height check below is a lower bound.
  const int lines = caption.horizontalAdvance(QString::fromStdString(longReason)) / textWidth + 1;
  ASSERT_GE(lines, 2);
  // The first ranked row is an enabled one. Its height serves the failure message, to show how
  // much room the explanation got.
  const QRect plain = list.visualRect(list.model()->index(0, 0));
  // The last row is one of the disabled ones because these rank last; the next line makes sure it
  // really carries a reason before its height is judged.
  const QModelIndex last = list.model()->index(rows - 1, 0);
  ASSERT_FALSE(last.data(PaletteRows::reason).toString().isEmpty());
  const QRect explained = list.visualRect(last);
  EXPECT_GE(explained.height(), title.height() + lines * caption.lineSpacing() + 14)
      << "the explanation is cut to " << explained.height() - plain.height() << " pixels";

  // Moving the pointer onto a row still selects it.
  const QRect target = list.visualRect(list.model()->index(shown.state.selection() + 1, 0));
  // The upward walk ended on row 0, so the target is row 1. It has to be a row other than the
  // selected one, or the final check would pass without the pointer doing anything.
  QTest::mouseMove(list.viewport(), target.center());
  QApplication::processEvents();
  EXPECT_EQ(list.indexAt(target.center()).row(), shown.state.selection());
}

// A row named after something of Apple's says under its title what it
// gives a person on Linux, whether or not it can run; other enabled rows
// show their title alone.
TEST(PaletteView, RowsNamedAfterApplesFormatsSayWhatTheyAre) {
  const std::string off = "Turn on Color picker in Settings, Capture.";
  // One enabled row and one disabled row that name an Apple format, and a plain row as the
  // contrast.
  ShownPalette shown({row("pickColorSwiftUI"), row("pickColorNSColor", ActionAvailability::disabled(off)),
                      row("pickColorHex")});
  QAbstractItemModel& rows = *shown.list().model();
  ASSERT_EQ(rows.rowCount(), 3);
  // Rows are told apart by their titles and not by position, because the disabled one is ranked
  // below the others and no longer stands where it was given.
  for (int i = 0; i < rows.rowCount(); ++i) {
    const QString title = rows.index(i, 0).data().toString();
    const QString words = rows.index(i, 0).data(PaletteRows::reason).toString();
    SCOPED_TRACE(title.toStdString());
    if (title.contains("SwiftUI") || title.contains("NSColor")) {
      EXPECT_TRUE(words.contains("Apple")) << words.toStdString();
      EXPECT_TRUE(words.contains(title.contains("SwiftUI") ? "Color(red:" : "NSColor(")) << words.toStdString();
    } else {
      EXPECT_TRUE(words.isEmpty()) << words.toStdString();
    }
    // A disabled row keeps both texts: first what the format is, then a space and the reason it
    // can't run. Replacing one with the other would lose either the meaning or the way to turn it
    // on.
    if (title.contains("NSColor")) EXPECT_TRUE(words.endsWith(QString::fromStdString(" " + off))) << words.toStdString();
  }
  // Every catalogue row that names one has its words.
  for (const AppAction& a : ActionCatalog::all())
    if (a.title.find("SwiftUI") != std::string::npos || a.title.find("NSColor") != std::string::npos)
      EXPECT_TRUE(a.explanation) << a.title;
}

TEST(PalettePanel, OnlyTheTabledKeysWithoutOtherModifiersArePaletteKeys) {
  // An empty expectation means that the key isn't the palette's. Enter on the number pad arrives
  // with the keypad modifier, which must not count as a held modifier, while Shift, Alt or an
  // extra Shift on Ctrl+K do.
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<PaletteKey> expected;
  } cases[] = {
      {Qt::Key_Up, Qt::NoModifier, PaletteKey::up},
      {Qt::Key_Down, Qt::NoModifier, PaletteKey::down},
      {Qt::Key_Return, Qt::NoModifier, PaletteKey::run},
      {Qt::Key_Enter, Qt::KeypadModifier, PaletteKey::run},
      {Qt::Key_Escape, Qt::NoModifier, PaletteKey::escape},
      {Qt::Key_K, Qt::ControlModifier, PaletteKey::toggle},
      {Qt::Key_Return, Qt::ShiftModifier, std::nullopt},
      {Qt::Key_Down, Qt::AltModifier, std::nullopt},
      {Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt},
      {Qt::Key_K, Qt::NoModifier, std::nullopt},
      {Qt::Key_Left, Qt::NoModifier, std::nullopt},
  };
  for (const Case& c : cases) {
    // The event is built by hand and given to a static function, so the table needs neither a
    // panel nor the focus.
    QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
    EXPECT_EQ(PalettePanel::keyOf(event), c.expected) << c.key << " with " << c.modifiers.toInt();
  }
}

TEST(PalettePanel, ThePanelSitsCentredWithItsCentreAtSixtyTwoPercentFromTheBottom) {
  // Worked through: (1440 - 560) / 2 = 440 from the left. The centre is 62% of 900 = 558 above the
  // bottom, so 342 below the top, and half of the 400 height less gives 142.
  QRect placed = CommandPalette::placement(QRect(0, 0, 1440, 900));
  EXPECT_EQ(placed, QRect(440, 142, 560, 400));
  // QRect's centre rounds down for an even height: rows 142 to 541 give 341, hence the added 1 to
  // reach 342.
  EXPECT_EQ(placed.center().y() + 1, 900 - 558);
  // A screen that doesn't start at the origin: 1920 + (1000 - 560) / 2 = 2140 across. Down, 600 -
  // 372 = 228 less 200 is 28, plus the screen's top of 100 makes 128. Leaving out the offset would
  // put the panel on another screen.
  EXPECT_EQ(CommandPalette::placement(QRect(1920, 100, 1000, 600)), QRect(2140, 128, 560, 400));
}

TEST(ActionsInThisBuild, EveryCatalogueActionIsCarriedOutAndKeepsItsOwnAvailability) {
  // A saved screenshot on a card. The comparison below doesn't need each action to be enabled
  // here; it needs both layers to give the same answer, whether that is enabled, disabled or
  // hidden.
  ActionContext context{ActionSurface::quickAccess, CaptureKind::screenshot, {ActionRequirement::savedFile}};
  ActionPreferences preferences;
  for (const AppAction& action : ActionCatalog::all()) {
    EXPECT_FALSE(ActionsInThisBuild::missing(action.id)) << action.id.rawValue;
    EXPECT_EQ(ActionsInThisBuild::availability(action, context, preferences),
              ActionRules::availability(action, context, preferences))
        << action.id.rawValue;
  }
  // A recording-only row stays hidden on a screenshot, and so does one switched off.
  const AppAction& gif = *ActionCatalog::action(ActionID::saveGIF);
  EXPECT_EQ(ActionsInThisBuild::availability(gif, context, preferences).kind, Kind::hidden);
  const AppAction& copyText = *ActionCatalog::action(ActionID::copyText);
  preferences.set(ActionID::copyText, false);
  EXPECT_EQ(ActionsInThisBuild::availability(copyText, context, preferences).kind, Kind::hidden);
  const AppAction& copy = *ActionCatalog::action(ActionID::copy);
  // The contrast to the two hidden rows: switching off Copy Text leaves Copy, a separate id, as it
  // was.
  EXPECT_EQ(ActionsInThisBuild::availability(copy, context, preferences).kind, Kind::enabled);
}

// --- The controller and the runner on a model ---

class PaletteTest : public ::testing::Test {
 protected:
  // Replaces what would reach the real desktop with recorders: beeps are counted, revealed and
  // opened paths are kept. The editors are handed to the model as a plain pointer, so this fixture
  // keeps owning them and TearDown must take the pointer back.
  void SetUp() override {
    // Changed shortcuts are registered again through this connection. Tests that change a shortcut
    // after the first registration rely on it and don't call registerHotkeys themselves.
    QObject::connect(&f.model(), &AppModel::shortcutsChanged, [this] { f.model().registerHotkeys(); });
    editors = std::make_unique<EditorWindows>(editorUses(f.model()));
    f.model().shellWindows().editor = editors.get();
    CommandPalette::Desktop desktop;
    desktop.beep = [this] { ++beeps; };
    desktop.reveal = [this](const fs::path& p) { revealed.push_back(p); };
    desktop.open = [this](const fs::path& p) { opened.push_back(p); };
    desktop.isActive = [] { return true; };
    desktop.pressTime = [] { return 0u; };
    palette().desktop = desktop;
    // The desktop service has a beep of its own. Both feed one counter, so a test sees a beep
    // whichever path made it, and an action that beeped on both would count as two.
    f.model().desktopService().beepSound = [this] { ++beeps; };
  }
  // The order matters. The palette closes and queued work is settled while the windows still
  // exist; then each plain pointer in the model is cleared before the object behind it is
  // destroyed, so the model isn't left pointing at a dead one.
  void TearDown() override {
    palette().close();
    f.settle();
    f.model().shellWindows().cards = nullptr;
    f.model().shellWindows().quickAccess = nullptr;
    cards.reset();
    f.model().shellWindows().editor = nullptr;
    editors.reset();
  }

  CommandPalette& palette() { return f.model().palette(); }

  // A screenshot on disk and in the history, newest first.
  HistoryEntry remember(const std::string& name, CaptureKind kind = CaptureKind::screenshot) {
    // The folder may not exist yet in a fresh fixture, and saving an image doesn't create it.
    fs::create_directories(f.saveFolder());
    fs::path file = f.saveFolder() / name;
    // Screenshots are real pictures because editors and copies read them. Recordings get a line of
    // text, which is enough for actions that pass on the path but can't be decoded as video.
    if (kind == CaptureKind::screenshot) patternImage(40, 30).save(QString::fromStdString(file.string()));
    else std::ofstream(file) << "not really a movie";
    HistoryEntry entry{Uuid::random(), file.string(), kind, f.now, 40, 30};
    // The history is copied, changed and set as a whole, so the model learns of it through its own
    // setter. The entry goes to the front, and its date is the fixture's clock: two calls without
    // moving the clock give equal dates.
    CaptureHistory history = f.model().history();
    history.entries.insert(history.entries.begin(), entry);
    f.model().setHistory(history);
    return entry;
  }

  // Cards that hold their captures until saved from them.
  CaptureItem card() {
    // With automatic saving off, the card's capture isn't saved yet, which is what the Save tests
    // need.
    f.change([](CapturePreferences& p) { p.saveAutomatically = false; });
    QuickAccessController::Desktop desktop;
    desktop.visibleFrame = [](const DisplayInfo& d) { return d.frame; };
    desktop.clipboardNames = [](const fs::path&) { return false; };
    desktop.reveal = [this](const fs::path& p) { revealed.push_back(p); };
    desktop.beep = [this] { ++beeps; };
    desktop.reduceMotion = true;
    // Takes over from any earlier controller. The fixture owns it, and TearDown clears the model's
    // pointers to it before letting it go.
    cards = makeQuickAccess(f.model(), desktop);
    f.surfaces.area = Rect(10, 10, 40, 30);
    // Goes through a real capture of the faked 40 by 30 area instead of building an item by hand,
    // so the card has the state the program itself would give it. Both waits are needed before the
    // panel can be counted.
    f.model().capture().captureArea();
    EXPECT_TRUE(ModelFixture::settleScreenshots());
    f.settle();
    EXPECT_EQ(cards->panels().size(), 1u);
    // Returns a copy of the item as it is now. Later changes, such as saving, don't reach it, so
    // tests ask the controller again by id.
    return static_cast<QuickAccessCardView*>(cards->panels().front()->content())->item();
  }

  // Opens an editor on a small picture and returns the newest controller, taken from the back of
  // the list. Without a file it stands for work that has not been saved. The reference is good for
  // as long as that editor stays open.
  EditorWindowController& editor(std::optional<fs::path> file) {
    QImage image = patternImage(40, 30);
    editors->open(image, 1, file, "Shot", std::nullopt);
    return *editors->controllers().back();
  }

  // Goes straight to the runner, past the palette and its check on whether the row is enabled.
  // That is how the tests reach actions that a palette would not offer for the subject.
  void run(const char* id, const PaletteTarget& target) {
    f.model().actions().run(ActionID(id), std::nullopt, target);
    f.settle();
  }

  // Declared first, so it is destroyed after the editors and cards, which were built on its model.
  ModelFixture f;
  std::unique_ptr<EditorWindows> editors;
  std::unique_ptr<QuickAccessController> cards;
  int beeps = 0;
  std::vector<fs::path> revealed, opened;
};

TEST_F(PaletteTest, TitlesNameTheSubjectAsItsPlaceShowsIt) {
  HistoryEntry entry = remember("Screenshot 1.png");
  EditorWindowController& open = editor(std::nullopt);
  CaptureItem item;
  // Nothing exists at this path, and nothing needs to: the title takes the last component of the
  // path alone.
  item.url = "/tmp/somewhere/Card shot.png";
  // The prefix follows the kind of target. A history entry says Last capture even with the editor
  // surface, since only a target made from an open editor has a window to name. Without an entry
  // the surface makes no difference.
  struct Case {
    PaletteTarget target;
    std::string title;
  } cases[] = {
      {PaletteTarget::card(item), "Quick Access: Card shot.png"},
      {PaletteTarget::of(entry, ActionSurface::notchTray), "Notch: Screenshot 1.png"},
      {PaletteTarget::of(entry, ActionSurface::menuBar), "Last capture: Screenshot 1.png"},
      {PaletteTarget::of(entry, ActionSurface::editor), "Last capture: Screenshot 1.png"},
      {PaletteTarget::of(std::nullopt, ActionSurface::notchTray), "No captures yet"},
      {PaletteTarget::of(std::nullopt), "No captures yet"},
      {PaletteTarget::inEditor(open), "Editor: " + open.session().title()},
  };
  for (const Case& c : cases) EXPECT_EQ(palette().subjectTitle(c.target), c.title);
}

TEST_F(PaletteTest, TheContextCarriesTheSubjectsKindAndItsFileRequirements) {
  using R = ActionRequirement;
  HistoryEntry movie = remember("Recording.mp4", CaptureKind::recording);
  EditorWindowController& unsaved = editor(std::nullopt);
  // No file is written at this path, yet the saved file requirement is expected to be met: for an
  // editor it is having a file that counts, not a look at the disk.
  EditorWindowController& saved = editor(f.saveFolder() / "Recording.mp4.png");
  CaptureItem held;
  held.kind = CaptureKind::screenshot;
  CaptureItem kept = held;
  kept.isSaved = true;
  // A card offers Save until it has been saved, and an editor offers it either way, as there may
  // be new changes. A history entry already is a file, so it meets savedFile and not canSave.
  struct Case {
    PaletteTarget target;
    ActionSurface surface;
    std::optional<CaptureKind> kind;
    bool savedFile, canSave;
  } cases[] = {
      {PaletteTarget::card(held), ActionSurface::quickAccess, CaptureKind::screenshot, false, true},
      {PaletteTarget::card(kept), ActionSurface::quickAccess, CaptureKind::screenshot, true, false},
      {PaletteTarget::of(movie, ActionSurface::notchTray), ActionSurface::notchTray, CaptureKind::recording, true, false},
      {PaletteTarget::of(std::nullopt), ActionSurface::menuBar, std::nullopt, true, false},
      {PaletteTarget::inEditor(unsaved), ActionSurface::editor, CaptureKind::screenshot, false, true},
      {PaletteTarget::inEditor(saved), ActionSurface::editor, CaptureKind::screenshot, true, true},
  };
  for (const Case& c : cases) {
    ActionContext context = f.model().actions().context(c.target);
    EXPECT_EQ(context.surface, c.surface);
    EXPECT_EQ(context.subject, c.kind);
    EXPECT_EQ(context.met.count(R::savedFile) == 1, c.savedFile) << toString(c.surface);
    EXPECT_EQ(context.met.count(R::canSave) == 1, c.canSave) << toString(c.surface);
    EXPECT_TRUE(context.met.count(R::notRecording));
    EXPECT_FALSE(context.met.count(R::recording) || context.met.count(R::paused));
    EXPECT_TRUE(context.met.count(R::history));
  }
  // The same target as before, so the emptied history is the one thing that changed.
  f.model().setHistory({});
  EXPECT_FALSE(f.model().actions().context(PaletteTarget::of(std::nullopt)).met.count(R::history));

  // Switches of the settings.
  f.change([](CapturePreferences& p) {
    // Contexts are built anew on each call, so a changed setting shows in the next one without a
    // restart or a refresh.
    p.ai.copyText = true;
    p.recording.trimBeforeSaving = true;
  });
  ActionContext context = f.model().actions().context(PaletteTarget::of(std::nullopt));
  EXPECT_TRUE(context.met.count(R::hideSensitiveInfo));
  EXPECT_TRUE(context.met.count(R::copyText));  // text is read on this computer
  EXPECT_TRUE(context.met.count(R::trimRecordings));
  EXPECT_FALSE(context.met.count(R::iCloudSync));
}

// Asking the clipboard waits on its owner, another program: the palette
// reads what it offers once per change, off the GUI thread, and answers at
// once from the last answer; while none has come, the image may be there.
// A change heard while the last one is read ends that read, whose owner
// may never finish, and is asked at once.
TEST_F(PaletteTest, TheClipboardsImageIsReadOncePerChangeAndNeverWaitedFor) {
  using R = ActionRequirement;
  FakeClipboardReader& other = f.desktopClipboard;
  // Building the context is what asks about the clipboard. Each call therefore doubles as a look
  // by the palette, and the ask counter shows whether that look led to a read.
  auto met = [&] { return f.model().actions().context(PaletteTarget::of(std::nullopt)).met.count(R::clipboardImage) == 1; };
  // A read that finds the clipboard changed meanwhile starts the next.
  auto settled = [] { return settleLanes({"Fake clipboard"}) && settleLanes({"Fake clipboard"}); };
  EXPECT_EQ(other.typeAsks, 0) << "nothing asked before the first look";
  // A held read can't answer. If building the context waited for it, the next line would hang
  // instead of returning the provisional yes.
  other.hold();
  EXPECT_TRUE(met()) << "not known yet: it may be there";
  EXPECT_EQ(other.typeAsks, 1);
  other.release();
  ASSERT_TRUE(settled());
  EXPECT_FALSE(met()) << "nobody holds the clipboard";
  EXPECT_FALSE(met());
  // Three looks so far and one read: the answer is kept until the clipboard changes, also when
  // that answer was no.
  EXPECT_EQ(other.typeAsks, 1) << "asked again without a change";

  // What is offered counts, not whether it decodes.
  other.copied({{"text/plain", "words"}, {"image/png", QByteArray("\x89PNG")}});
  ASSERT_TRUE(settled());
  EXPECT_TRUE(met());
  EXPECT_EQ(other.typeAsks, 2);

  other.hold();
  // Two changes while reading is held. The count goes from 2 to 4, one read per change, although
  // the first of them has not answered.
  other.copied({{"text/plain", "text only"}});
  other.copied({{"text/plain", "text only"}});
  EXPECT_EQ(other.typeAsks, 4) << "the change during the read waited for it";
  other.release();
  ASSERT_TRUE(settled());
  EXPECT_FALSE(met());
  EXPECT_EQ(other.typeAsks, 4);

  // No answer is kept apart from an empty answer. An empty clipboard was a plain no above, whereas
  // a failed read goes back to the provisional yes, so that the action stays within reach.
  other.failure = ClipboardReader::Failure::noAnswer;
  other.copied({});
  ASSERT_TRUE(settled());
  EXPECT_TRUE(met()) << "an owner that didn't answer may hold one";
}

// The AI features are met exactly while they can run, whatever else is
// switched on; the import while the other tool's preferences are here.
TEST_F(PaletteTest, TheAIFeaturesAndTheImportAreMetWhileTheyCan) {
  using R = ActionRequirement;
  AIController& ai = f.model().ai();
  // Sets what the speech check will answer, then asks for a refresh and waits for its callback,
  // because the result arrives later. Reading a context before that could still show the earlier
  // availability.
  auto refreshWith = [&](ProviderAvailability speech) {
    ai.speechAvailability = [speech] { return speech; };
    bool refreshed = false;
    ai.refreshAvailability([&] { refreshed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshed; }, 20000));
  };
  refreshWith(ProviderAvailability::available());
  auto met = [&] { return f.model().actions().context(PaletteTarget::of(std::nullopt)).met; };
  struct Case {
    AIFeature feature;
    R requirement;
  } cases[] = {{AIFeature::copyText, R::copyText},
               {AIFeature::translate, R::translate},
               {AIFeature::captions, R::captions},
               {AIFeature::search, R::search}};
  for (const Case& c : cases) EXPECT_FALSE(met().count(c.requirement)) << title(c.feature) << " switched off";
  f.change([](CapturePreferences& p) { p.ai.copyText = p.ai.translate = p.ai.captions = p.ai.search = true; });
  // Compared with canRun and not with true, because a switched-on feature may still be unable to
  // run where the tests do. Translation is the one left out of the firm expectations that follow.
  for (const Case& c : cases) EXPECT_EQ(met().count(c.requirement) == 1, ai.canRun(c.feature)) << title(c.feature);
  // Text is read, and speech here heard, on this computer.
  for (R requirement : {R::copyText, R::captions, R::search}) EXPECT_TRUE(met().count(requirement)) << toString(requirement);
  refreshWith(ProviderAvailability::unavailable(ProviderUnavailableReason::notSupportedOnThisMac()));
  EXPECT_FALSE(met().count(R::captions)) << "switched on, but nothing hears speech";
  EXPECT_TRUE(met().count(R::copyText));

  const AppAction& import = *ActionCatalog::action(ActionID::importCleanShot);
  // Asks the whole question a row is subject to: the context built now, the person's action
  // switches and the catalogue's rules. The bare requirement is checked beside it, so a failure
  // shows which of the two is at fault.
  auto offered = [&] {
    return ActionsInThisBuild::availability(import, f.model().actions().context(PaletteTarget::of(std::nullopt)),
                                            f.model().preferences().actions)
        .isEnabled();
  };
  EXPECT_FALSE(met().count(R::cleanShotInstalled));
  EXPECT_FALSE(offered());
  // Lies under the fixture's own home folder, so preferences of the person running the tests play
  // no part.
  fs::path folder = f.paths.home / "Library" / "Preferences";
  fs::create_directories(folder);
  // The presence of the file is enough to meet the requirement, which is looked up when a context
  // is built; no refresh is needed in between.
  std::ofstream(folder / "pl.maketheweb.cleanshotx.plist") << "bplist00";
  EXPECT_TRUE(met().count(R::cleanShotInstalled));
  EXPECT_TRUE(offered());
}

// While sensitive info is hidden when sharing, the palette's Copy gives what
// the card's Copy gives: the copy with it hidden, never the capture itself.
TEST_F(PaletteTest, CopyGivesTheRedactedCopyWhileHidingRuns) {
  HistoryEntry shot = remember("Screenshot 1.png");
  HistoryEntry movie = remember("Recording 1.mp4", CaptureKind::recording);
  f.change([](CapturePreferences& p) { p.ai.autoRedact = true; });
  // "Redacted" by painting it black.
  f.model().ai().shares().setRedactor([](const QImage& image, double) -> SensitiveRegionFinder::RedactedResult {
    // Hands the picture back at its full size but black, so one pixel is enough to tell the
    // redacted copy from the capture, whose pattern it replaces.
    SensitiveRegionFinder::Redacted done{image, 1};
    done.image.fill(Qt::black);
    return std::optional(done);
  });
  run("copy", PaletteTarget::of(shot));
  // Hiding runs before the copy is made and finishes later, so the test waits for the copy itself
  // rather than for the action to return.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.clipboard.copies == 1; }, 20000));
  ASSERT_TRUE(f.clipboard.file);
  // Another file under the same name: the capture on disk stays as it was, while whoever receives
  // the copy sees the name they expect.
  EXPECT_NE(*f.clipboard.file, fs::path(shot.path));
  EXPECT_EQ(f.clipboard.file->filename(), "Screenshot 1.png");
  QImage copied = QImage::fromData(f.clipboard.png);
  ASSERT_FALSE(copied.isNull());
  // The picture data on the clipboard is checked besides the file. A program that pastes the image
  // would otherwise get the capture unredacted while the file was fine.
  EXPECT_EQ(copied.pixelColor(5, 5), QColor(Qt::black));
  // A recording is never touched.
  run("copy", PaletteTarget::of(movie));
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.clipboard.copies == 2; }, 20000));
  EXPECT_EQ(f.clipboard.file, fs::path(movie.path));
}

TEST_F(PaletteTest, FileActionsRunOnHistoryEntriesAndBeepWhereTheyMeanNothing) {
  HistoryEntry shot = remember("Screenshot 1.png");
  HistoryEntry movie = remember("Recording 1.mp4", CaptureKind::recording);
  // The numbers are the changes made by that one run, not totals. A null entry stands for running
  // the action with no capture at all.
  struct Case {
    const char* id;
    const HistoryEntry* entry;
    int beeps, revealed, opened, editors, copies;
  } cases[] = {
      {"save", &shot, 1, 0, 0, 0, 0},        // the catalogue offers Save only on cards and in the editor
      {"close", &shot, 1, 0, 0, 0, 0},
      {"undo", &shot, 1, 0, 0, 0, 0},
      {"showInFinder", &shot, 0, 1, 0, 0, 0},
      {"edit", &shot, 0, 0, 0, 1, 0},
      {"edit", &movie, 1, 0, 0, 0, 0},
      {"openRecording", &movie, 0, 0, 1, 0, 0},
      {"copy", &shot, 0, 0, 0, 0, 1},
      {"copy", nullptr, 1, 0, 0, 0, 0},
      {"showInFinder", nullptr, 1, 0, 0, 0, 0},
      {"noSuchAction", &shot, 1, 0, 0, 0, 0},
  };
  // The counters run on through the whole table, so each is noted before the action and the
  // difference is compared.
  for (const Case& c : cases) {
    int b = beeps, e = int(editors->controllers().size()), copies = f.clipboard.copies;
    std::size_t r = revealed.size(), o = opened.size();
    run(c.id, PaletteTarget::of(c.entry ? std::optional(*c.entry) : std::nullopt));
    SCOPED_TRACE(std::string(c.id) + (c.entry ? " on " + c.entry->path : " without a capture"));
    EXPECT_EQ(beeps - b, c.beeps);
    EXPECT_EQ(int(revealed.size() - r), c.revealed);
    EXPECT_EQ(int(opened.size() - o), c.opened);
    EXPECT_EQ(int(editors->controllers().size()) - e, c.editors);
    EXPECT_EQ(f.clipboard.copies - copies, c.copies);
  }
  EXPECT_EQ(revealed.back(), fs::path(shot.path));
  EXPECT_EQ(opened.back(), fs::path(movie.path));
  // The later attempts without a capture and with an unknown id beeped and left the clipboard as
  // the one good copy had set it.
  EXPECT_EQ(f.clipboard.file, fs::path(shot.path));
}

// Save GIF's files are recordings in the history: Compress to Size says why it
// can't shrink one, and opens nothing in its place.
TEST_F(PaletteTest, CompressToSizeOnAGifSaysWhyAndOpensNothing) {
  HistoryEntry gif = remember("Demo medium.gif", CaptureKind::recording);
  run("compress", PaletteTarget::of(gif));
  // An explanation replaces the beep. The count below stays 0, because a person who reads the
  // reason needs no second signal.
  ASSERT_EQ(f.alerts.shown.size(), 1u);
  EXPECT_EQ(f.alerts.shown[0].first, "Pictrove couldn't finish that");
  EXPECT_EQ(f.alerts.shown[0].second,
            "Compress to Size makes videos smaller, and Demo medium.gif is a GIF. For a smaller GIF, pick a smaller "
            "GIF size in Settings, Recording, and use Save GIF on the recording again.");
  EXPECT_EQ(beeps, 0);
  EXPECT_TRUE(editors->controllers().empty());
}

// Compress to Size on a screenshot asks how small, then writes a JPEG copy
// within that size beside the captures, remembered in the history, and says
// where it went; one that wouldn't be smaller is not written, and the person
// is told so. The size chosen is offered the next time.
TEST_F(PaletteTest, CompressToSizeOnAScreenshotAsksHowSmallThenWritesTheCopyAndSaysWhere) {
  HistoryEntry busy = remember("Busy.png");
  // Random pixels hardly compress without loss: 400 x 300 x 3 bytes is about 360,000, so the PNG
  // stays well above the 200,000 asserted below and leaves real work for a limit of 100,000.
  QImage noise(400, 300, QImage::Format_RGB32);
  // A fixed seed gives the same picture, and so the same file size, on each run. The unsigned
  // arithmetic wraps at 32 bits, which is intended here.
  std::uint32_t seed = 7;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The upper 24 bits of the seed become the colour, under a full alpha byte. The low bits of
      // such a generator repeat quickly and would leave patterns that compress.
      noise.setPixel(x, y, 0xff000000u | (seed >> 8));
    }
  ASSERT_TRUE(noise.save(QString::fromStdString(busy.path)));
  ASSERT_EQ(f.model().actions().context(PaletteTarget::of(busy)).subject, CaptureKind::screenshot);
  const auto original = std::int64_t(fs::file_size(busy.path));
  ASSERT_GT(original, 200'000);

  CompressToSize& compress = f.model().actions().compressToSize();
  run("compress", PaletteTarget::of(busy));
  // The run has already returned while the question is still open, so it doesn't block, and the
  // test can answer it like a person would.
  CompressSizeQuestion* question = compress.question();
  ASSERT_NE(question, nullptr) << "nothing asked how small";
  EXPECT_TRUE(question->isVisible());
  EXPECT_LT(question->bytes(), original) << "the size offered is no smaller than the file";
  // The field counts in megabytes of a million bytes, so 0.1 is 100,000 and not 104,857.
  question->size()->setValue(0.1);
  EXPECT_EQ(question->bytes(), 100'000);
  question->compressButton()->click();
  const fs::path copy = f.saveFolder() / "Busy compressed.jpg";
  // The copy is made after the click has returned. The toast comes at the end of that work, so
  // waiting for it makes the checks on the file and the history meaningful.
  ASSERT_TRUE(serveEventsUntil([&] { return f.model().desktopService().toast().current() != nullptr; }))
      << "nothing said";
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_LE(fs::file_size(copy), 100'000u);
  EXPECT_FALSE(QImage(QString::fromStdString(copy.string())).isNull());
  ASSERT_FALSE(f.model().history().entries.empty());
  EXPECT_EQ(f.model().history().entries.front().path, copy.string());
  EXPECT_EQ(f.model().history().entries.front().kind, CaptureKind::screenshot);
  EXPECT_TRUE(f.model().desktopService().toast().currentMessage().contains("Busy compressed.jpg"))
      << f.model().desktopService().toast().currentMessage().toStdString();
  EXPECT_TRUE(f.alerts.shown.empty());

  // Asked again, the size chosen is offered; Cancel makes nothing.
  run("compress", PaletteTarget::of(busy));
  ASSERT_NE(compress.question(), nullptr);
  EXPECT_EQ(compress.question()->bytes(), 100'000);
  // A finished second run would need a new name, as the first copy is still there; the numbered
  // name is therefore the one to look for.
  compress.question()->reject();
  f.settle();
  EXPECT_FALSE(fs::exists(f.saveFolder() / "Busy compressed 2.jpg"));

  // A small flat picture is smaller as PNG than as any JPEG, whose tables alone are larger.
  HistoryEntry flat = remember("Flat.png");
  QImage white(16, 16, QImage::Format_RGB32);
  white.fill(Qt::white);
  ASSERT_TRUE(white.save(QString::fromStdString(flat.path)));
  run("compress", PaletteTarget::of(flat));
  ASSERT_NE(compress.question(), nullptr);
  // Accepts whatever size is offered. The outcome is an alert and not a toast, so this time the
  // wait is for the alert.
  compress.question()->accept();
  ASSERT_TRUE(serveEventsUntil([&] { return !f.alerts.shown.empty(); })) << "nothing said";
  EXPECT_TRUE(QString::fromStdString(f.alerts.shown.back().second).startsWith("Flat.png is already smaller than"))
      << f.alerts.shown.back().second;
  EXPECT_FALSE(fs::exists(f.saveFolder() / "Flat compressed.jpg"));
  EXPECT_EQ(beeps, 0);
}

// A recording is asked of too, from the palette and from its card: the
// recording size limit of the settings offered first, then the size chosen.
// The places a video is sent to are offered by name.
TEST_F(PaletteTest, CompressToSizeOnARecordingAsksHowSmallFromThePaletteAndTheCard) {
  f.change([](CapturePreferences& p) { p.recording.compressTargetMB = 25; });
  HistoryEntry movie = remember("Demo.mp4", CaptureKind::recording);
  // Grows the small text file to 80 million bytes without writing them. It must exceed the 25 MB
  // limit, or there would be nothing to shrink and a different size might be offered.
  fs::resize_file(movie.path, 80'000'000);  // sparse: as large as a recording
  CompressToSize& compress = f.model().actions().compressToSize();
  run("compress", PaletteTarget::of(movie));
  ASSERT_NE(compress.question(), nullptr) << "nothing asked how small";
  // The setting's 25 becomes 25 times a million bytes.
  EXPECT_EQ(compress.question()->bytes(), 25'000'000);
  QStringList places;
  for (int i = 0; i < compress.question()->places()->count(); ++i) places << compress.question()->places()->itemText(i);
  EXPECT_TRUE(places.contains("Discord (20 MB)")) << places.join(", ").toStdString();
  compress.question()->places()->setCurrentIndex(int(places.indexOf("Discord (20 MB)")));
  // Choosing an index in code doesn't send activated, which Qt keeps for choices made by a person,
  // so it is sent by hand after the index is set.
  Q_EMIT compress.question()->places()->activated(int(places.indexOf("Discord (20 MB)")));
  EXPECT_EQ(compress.question()->bytes(), 20'000'000);
  compress.question()->accept();
  f.settle();
  // The size accepted last takes the place of the limit from the settings, for this kind of
  // capture.
  EXPECT_EQ(compress.offered(CaptureKind::recording, std::nullopt), 20'000'000);
  EXPECT_TRUE(f.alerts.shown.empty());

  // A recording's card has the button, and so has a screenshot's.
  f.change([](CapturePreferences& p) { p.saveAutomatically = false; });
  QuickAccessController::Desktop desktop;
  desktop.visibleFrame = [](const DisplayInfo& d) { return d.frame; };
  desktop.clipboardNames = [](const fs::path&) { return false; };
  desktop.reduceMotion = true;
  cards = makeQuickAccess(f.model(), desktop);
  // Connects the cards to the same object the test inspects, so a click on the card's button shows
  // up in the question read below.
  cards->services.compress = [&compress](const CaptureItem& item) { compress.ask(item); };
  for (CaptureKind kind : {CaptureKind::recording, CaptureKind::screenshot}) {
    SCOPED_TRACE(kind == CaptureKind::recording ? "recording" : "screenshot");
    CaptureItem item;
    item.id = Uuid::random();
    item.url = kind == CaptureKind::recording ? fs::path(movie.path) : f.saveFolder() / "Shot.png";
    if (kind == CaptureKind::screenshot) patternImage(40, 30).save(QString::fromStdString(item.url.string()));
    item.kind = kind;
    item.isSaved = true;
    item.pixelSize = {40, 30};
    cards->show(item);
    f.settle();
    auto* view = static_cast<QuickAccessCardView*>(cards->panels().back()->content());
    // The card is put into its hovered state before its controls are searched for the button, as
    // it would be with the pointer on it.
    view->setHovering(true);
    auto* button = view->controls()->findChild<QToolButton*>(QStringLiteral("compress"));
    ASSERT_NE(button, nullptr) << "the card has no Compress to Size";
    EXPECT_EQ(button->toolTip(), "Compress to Size");
    // Removes the question left from before the click. Otherwise the check for a question
    // afterwards could be met by the old one. Deleting null does nothing, so the first pass needs
    // no special case.
    delete compress.question();
    button->click();
    ASSERT_NE(compress.question(), nullptr);
    // The choice made from the palette is offered on the card too, so both ways in share one
    // remembered size.
    if (kind == CaptureKind::recording) EXPECT_EQ(compress.question()->bytes(), 20'000'000);
    compress.question()->reject();
  }
}

// Save GIF's file is newer than its recording, but it is an export: the
// palette's last capture stays the recording, which Compress to Size takes.
TEST_F(PaletteTest, TheLastCaptureIsTheRecordingNotTheGifMadeOfIt) {
  remember("Demo.mp4", CaptureKind::recording);
  // Moves the clock so that the GIF is newer by date as well as first in the list. Neither the
  // order nor the date can then explain why the recording is picked.
  f.now = f.now.adding(5);
  remember("Demo medium.gif", CaptureKind::recording);
  palette().showFromMenuBar();
  ASSERT_TRUE(palette().isOpen());
  EXPECT_EQ(palette().state()->subject(), "Last capture: Demo.mp4");
  // Takes the whole way through the query, the ranking and the choice, so the subject that was
  // shown is also the one the action receives.
  palette().state()->setQuery("Compress to Size");
  palette().state()->runSelected();
  f.settle();
  EXPECT_TRUE(f.alerts.shown.empty()) << f.alerts.shown.front().second;
  ASSERT_NE(f.model().actions().compressToSize().question(), nullptr);
  f.model().actions().compressToSize().question()->reject();
  EXPECT_EQ(beeps, 0);
}

TEST_F(PaletteTest, ACardIsAskedFirstAndAGoneCardFallsBackToItsFile) {
  CaptureItem item = card();
  EXPECT_FALSE(item.isSaved);
  run("save", PaletteTarget::card(item));
  // Asked for by id, because the local item is a copy from before the save and still says that it
  // isn't saved.
  std::optional<CaptureItem> saved = cards->item(item.id);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->isSaved);
  EXPECT_EQ(beeps, 0);

  // The subject still holds the held path; file actions use the card's new one.
  run("openRecording", PaletteTarget::card(item));
  EXPECT_EQ(beeps, 0);
  ASSERT_EQ(opened.size(), 1u);
  // The target was made from the old copy, so the expected path can only come from asking the live
  // card first.
  EXPECT_EQ(opened.back(), saved->url);

  cards->dismiss(item.id);
  f.settle();
  // With the card gone there is nothing left to close, so this beeps. The copy below still works,
  // since the item carries the path of a saved file.
  run("close", PaletteTarget::card(*saved));
  EXPECT_EQ(beeps, 1);
  int copies = f.clipboard.copies;
  run("copy", PaletteTarget::card(*saved));
  EXPECT_EQ(f.clipboard.copies, copies + 1);
  EXPECT_EQ(f.clipboard.file, saved->url);
}

TEST_F(PaletteTest, EditorActionsGoToTheEditorAndShowInFolderNeedsAFile) {
  EditorWindowController& unsaved = editor(std::nullopt);
  run("showInFinder", PaletteTarget::inEditor(unsaved));
  EXPECT_EQ(beeps, 1);
  // Edit on something already open in an editor has no meaning, so it beeps, just as showing a
  // file does when there is none.
  run("edit", PaletteTarget::inEditor(unsaved));
  EXPECT_EQ(beeps, 2);
  fs::path file = f.saveFolder() / "Edited.png";
  fs::create_directories(f.saveFolder());
  patternImage(40, 30).save(QString::fromStdString(file.string()));
  EditorWindowController& kept = editor(file);
  run("showInFinder", PaletteTarget::inEditor(kept));
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(revealed, std::vector<fs::path>{file});
  int copies = f.clipboard.copies;
  run("copy", PaletteTarget::inEditor(kept));
  // Copying from an editor finishes later, so the test waits for the counter instead of reading it
  // at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.clipboard.copies == copies + 1; }, 10000));

  // An editor that closed meanwhile beeps.
  PaletteTarget gone = PaletteTarget::inEditor(unsaved);
  unsaved.window()->close();
  f.settle();
  f.settle();
  // The target was made while the editor was open, and its reference clears once the closed editor
  // is destroyed. The check applies when that has happened; if the controller is still alive,
  // there is no gone editor to test.
  if (!gone.editor) {
    run("copy", gone);
    EXPECT_EQ(beeps, 3);
  }
}

TEST_F(PaletteTest, ActionsWithoutASubjectRunTheirOperation) {
  // Stop Recording with nothing recording does nothing, not even a beep.
  run("stopRecording", PaletteTarget::of(std::nullopt));
  EXPECT_EQ(beeps, 0);
  // Open Last Capture with nothing left beeps.
  run("openLastCapture", PaletteTarget::of(std::nullopt));
  EXPECT_EQ(beeps, 1);
  remember("Screenshot 1.png");
  run("openLastCapture", PaletteTarget::of(std::nullopt));
  // The one capture was opened in an editor, without a target naming it: this action finds the
  // last capture by itself.
  EXPECT_EQ(editors->controllers().size(), 1u);

  run("afterShotCopyAndSave", PaletteTarget::of(std::nullopt));
  // Such a row runs no capture; it changes the preference that decides what later screenshots do.
  EXPECT_EQ(f.model().preferences().afterScreenshot, AfterCaptureAction::copyAndSave);

  f.surfaces.area = Rect(0, 0, 20, 20);
  run("captureAreaIn5", PaletteTarget::of(std::nullopt));
  // The delay shows as a countdown whose first number is the five seconds in the action's name.
  ASSERT_EQ(f.surfaces.countdowns.size(), 1u);
  EXPECT_EQ(f.surfaces.countdowns.back().front(), 5);

  int picks = f.surfaces.areaPicks;
  run("captureArea", PaletteTarget::of(std::nullopt));
  EXPECT_EQ(f.surfaces.areaPicks, picks + 1);
  // Still the one beep from the empty history, so none of the actions since then has added
  // another.
  EXPECT_EQ(beeps, 1);

  run("commandPalette", PaletteTarget::of(std::nullopt));
  EXPECT_TRUE(palette().isOpen());
}

TEST_F(PaletteTest, AnActionShortcutRunsOnlyWhatIsEnabledForTheFrontSubject) {
  // The palette's own shortcut toggles it.
  palette().hotkeyPressed(ActionID::commandPalette);
  EXPECT_TRUE(palette().isOpen());
  palette().hotkeyPressed(ActionID::commandPalette);
  EXPECT_FALSE(palette().isOpen());

  // An action that needs a capture, with an empty history: beep.
  palette().hotkeyPressed(ActionID::copy);
  EXPECT_EQ(beeps, 1);
  // A switched-off action beeps too, as does one whose feature is missing.
  f.change([](CapturePreferences& p) { p.actions.set(ActionID::openCaptureFolder, false); });
  palette().hotkeyPressed(ActionID::openCaptureFolder);
  EXPECT_EQ(beeps, 2);
  palette().hotkeyPressed(ActionID("pickColorHex"));
  EXPECT_EQ(beeps, 3);
  // Not in the catalogue: nothing at all.
  palette().hotkeyPressed(ActionID("noSuchAction"));
  EXPECT_EQ(beeps, 3);

  HistoryEntry entry = remember("Screenshot 1.png");
  palette().hotkeyPressed(ActionID::copy);
  f.settle();
  EXPECT_EQ(beeps, 3);
  // The shortcut copied the last capture without opening the palette: the front subject was worked
  // out when the key was pressed.
  EXPECT_EQ(f.clipboard.file, fs::path(entry.path));
  EXPECT_FALSE(palette().isOpen());

  // The capture bar's entry asks the same question.
  EXPECT_FALSE(f.model().actions().runIfEnabled(ActionID::openCaptureFolder, PaletteTarget::of(entry)));
  EXPECT_EQ(beeps, 4);
}

TEST_F(PaletteTest, OpeningBuildsTheRowsOnceAndRefusesWhileSwitchedOff) {
  remember("Screenshot 1.png");
  palette().showFromMenuBar();
  ASSERT_TRUE(palette().isOpen());
  PaletteState* state = palette().state();
  EXPECT_EQ(state->subject(), "Last capture: Screenshot 1.png");
  auto* view = palette().panel()->findChild<CommandPaletteView*>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(palette().panel()->windowTitle(), "Pictrove Command Palette");
  EXPECT_EQ(palette().panel()->size(), QSize(560, 400));
  // Shortcut texts go through the one label formatter.
  const PaletteItem* area = nullptr;
  for (const PaletteItem& item : state->items())
    if (item.action.id == ActionID::captureArea) area = &item;
  ASSERT_NE(area, nullptr);
  // The row shows the global shortcut that takes an area, though none was set for this action
  // itself.
  EXPECT_EQ(state->shortcut(*area), "Ctrl+Shift+4");

  view->searchField()->setText(QStringLiteral("zzzq"));
  // Setting text in code doesn't send textEdited, which Qt keeps for typing, so the signal is sent
  // by hand for the view to search.
  Q_EMIT view->searchField()->textEdited(QStringLiteral("zzzq"));
  EXPECT_TRUE(view->emptyText()->isVisibleTo(view));
  EXPECT_EQ(view->emptyText()->text(), "No actions match \u201Czzzq\u201D.");

  // Choosing a disabled row beeps and the palette stays.
  PaletteItem copyText = row("copyText", ActionAvailability::disabled("Copy Text isn't available in this build of Pictrove."));
  // Goes straight to choosing, with a reason that names no setting. That is the case that ends in
  // a beep with the palette left open; a reason a setting can fix is tested separately.
  palette().choose(copyText, PaletteTarget::of(std::nullopt));
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(palette().isOpen());

  f.change([](CapturePreferences& p) { p.actions.set(ActionID::commandPalette, false); });
  palette().showFromMenuBar();
  EXPECT_EQ(beeps, 2);
  EXPECT_TRUE(palette().isOpen()) << "an open palette stays open";
  // Closing first tells the two cases apart: while open, a refused request leaves the palette
  // alone, and once closed, the same request must not open it.
  palette().close();
  palette().showFromMenuBar();
  EXPECT_EQ(beeps, 3);
  EXPECT_FALSE(palette().isOpen());
}

// Every row the palette offers, its whole name typed and Return pressed,
// runs that row, whatever else scores higher and whether or not it can run
// on this subject (one that can't then says why or opens its setting).
TEST_F(PaletteTest, TypingARowsWholeNameAndReturnRunsThatRow) {
  remember("Screenshot 1.png");
  EditorWindowController& open = editor(std::nullopt);
  // Made after the editor and the remembered capture, and a capture of its own, so the four
  // subjects differ in kind and in what they can do.
  CaptureItem item = card();
  struct Case {
    const char* subject;
    PaletteTarget target;
  } cases[] = {
      {"the last capture", PaletteTarget::of(f.model().history().entries.front())},
      {"no capture", PaletteTarget::of(std::nullopt)},
      {"an editor", PaletteTarget::inEditor(open)},
      {"a card", PaletteTarget::card(item)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    palette().show(c.target);
    ASSERT_TRUE(palette().isOpen());
    // Copied before closing, since the state belongs to the open palette. The rows then go into a
    // separate view that records what would run, so no action is really carried out for the many
    // rows tested.
    const std::vector<PaletteItem> rows = palette().state()->items();
    palette().close();
    ASSERT_GT(rows.size(), 40u);
    std::vector<std::string> ran;
    ShownPalette shown(rows, [&](const PaletteItem& chosen) { ran.push_back(chosen.id()); });
    for (const PaletteItem& row : rows) {
      SCOPED_TRACE(row.title);
      shown.view->searchField()->clear();
      // Key by key, as typed, "…" too.
      for (QChar ch : QString::fromStdString(row.title)) {
        // The line edit inserts the event's text and needs no matching key code, so titles with
        // characters that have no key of their own can be typed in the same way.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(shown.view->searchField(), &press);
      }
      // An ASSERT, because a title that was not typed in full would make the ranking check below
      // mean nothing.
      ASSERT_EQ(shown.state.query(), row.title);
      // Cleared for each row, so exactly one run is expected, and a row that ran twice would show.
      ran.clear();
      shown.state.runSelected();
      // The rows include disabled ones, which rank after enabled rows for an ordinary query. A
      // whole title typed out must outweigh that too.
      EXPECT_EQ(ran, std::vector<std::string>{row.id()});
    }
  }
}

// Typing an agent's name puts the destination named after it on top, with
// the rows that list the name among their words below it.
TEST_F(PaletteTest, TypingAnAgentsNameRanksItsDestinationFirst) {
  remember("Shot.png");
  for (const auto& [query, title] : {std::pair{"claude", "Send to Agent: Open in Claude Code"},
                                     std::pair{"codex", "Send to Agent: Open in Codex"}}) {
    SCOPED_TRACE(query);
    palette().showFromMenuBar();
    PaletteState* state = palette().state();
    ASSERT_NE(state, nullptr);
    state->setQuery(query);
    const std::vector<PaletteItem> rows = state->ranked();
    ASSERT_FALSE(rows.empty());
    // The best match is compared by title, and it must be enabled, so that Return opens the
    // destination straight away.
    EXPECT_EQ(rows.front().title, title);
    EXPECT_TRUE(rows.front().availability.isEnabled());
    palette().close();
  }
}

// Return on a row that can't run opens the tab whose switch turns it on, as
// its sentence says; a row no setting can help still beeps.
TEST_F(PaletteTest, ReturnOnARowASettingTurnsOnOpensThatSetting) {
  struct Case {
    const char* query;
    std::string id;
    // Empty when no setting can help; the row must then beep and show no settings window.
    std::optional<SettingsTab> tab;
    bool overEditor;
  };
  const Case cases[] = {
      {"capture text", "captureText", SettingsTab::capture, false},
      {"explain this error", "explainError", SettingsTab::ai, false},
      {"pixel ruler", "pixelRuler", SettingsTab::capture, true},
      {"scrolling capture", "captureScrolling", SettingsTab::capture, true},
      {"clear recent", "clearRecentCaptures", std::nullopt, false},  // no captures yet: no setting helps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // A window left from the last case would satisfy the check that Settings is visible without
    // this case having opened it.
    if (QWidget* open = f.model().windows().settingsWindow()) open->close();
    // So that showing the row's tab is a change the test sees.
    f.model().windows().setSettingsTab(SettingsTab::general);
    // Opened over an editor, whose window would get the focus back as the palette closes.
    EditorWindowController* over = c.overEditor ? &editor(std::nullopt) : nullptr;
    if (over) {
      over->window()->activateWindow();
      // Unless the editor truly has the focus first, it could not take it back, and the focus
      // check at the end would test nothing.
      ASSERT_TRUE(QTest::qWaitForWindowActive(over->window()));
      palette().show(PaletteTarget::inEditor(*over));
    } else {
      palette().showFromMenuBar();
    }
    // Noted at the moment the tab changes, since afterwards it can no longer be seen whether the
    // palette was still open then.
    bool openWhenShown = false;
    QMetaObject::Connection shown = QObject::connect(&f.model().windows(), &WindowCoordinator::settingsTabChanged,
                                                     [&] { openWhenShown = palette().isOpen(); });
    PaletteState* state = palette().state();
    state->setQuery(c.query);
    // Rows that can't run rank after those that can: the row is chosen where it is.
    const std::vector<PaletteItem> rows = state->ranked();
    auto found = std::find_if(rows.begin(), rows.end(), [&](const PaletteItem& r) { return r.id() == c.id; });
    ASSERT_NE(found, rows.end());
    const PaletteItem row = *found;
    // The distance from the start is the ranked index, which is what the selection counts in.
    state->setSelection(int(found - rows.begin()));
    ASSERT_FALSE(row.availability.isEnabled());
    int beepsBefore = beeps;
    state->runSelected();
    f.settle();
    QWidget* settings = f.model().windows().settingsWindow();
    // The handler writes to a local of this pass, so it has to be disconnected before the pass
    // ends and the next one changes the tab.
    QObject::disconnect(shown);
    if (c.tab) {
      EXPECT_FALSE(palette().isOpen());
      ASSERT_NE(settings, nullptr);
      EXPECT_TRUE(settings->isVisible());
      EXPECT_EQ(f.model().windows().settingsTab(), *c.tab);
      EXPECT_EQ(beeps, beepsBefore);
      // The switch its sentence names is in view, with the keyboard.
      f.settle();
      auto* form = qobject_cast<QScrollArea*>(static_cast<SettingsView*>(settings)->page(*c.tab));
      ASSERT_NE(form, nullptr);
      QWidget* focused = settings->focusWidget();
      ASSERT_NE(focused, nullptr);
      auto* button = qobject_cast<QAbstractButton*>(focused);
      ASSERT_NE(button, nullptr) << focused->metaObject()->className();
      // A button's text may hold an ampersand that marks its shortcut letter. It is removed so
      // that the label can be found in the sentence as a person reads it.
      EXPECT_TRUE(QString::fromStdString(row.availability.reason).contains(button->text().remove('&')))
          << button->text().toStdString() << " for " << row.availability.reason;
      // Mapped into the viewport of the scrolling page, because a switch can have the focus and
      // still be scrolled out of sight.
      const QRect shown(focused->mapTo(form->viewport(), QPoint(0, 0)), focused->size());
      EXPECT_TRUE(form->viewport()->rect().contains(shown)) << "the switch is out of view";
      // Settings must appear while the palette is still open. Closing the palette first would hand
      // the focus to the editor beneath it, and Settings could then end up behind that window.
      if (over) {
        EXPECT_TRUE(openWhenShown) << "Settings was shown after the palette had gone";
        EXPECT_TRUE(QTest::qWaitForWindowActive(settings)) << "Settings isn't in front";
        EXPECT_FALSE(over->window()->isActiveWindow()) << "the editor took the focus back";
      }
    } else {
      EXPECT_EQ(beeps, beepsBefore + 1);
      EXPECT_TRUE(settings == nullptr || !settings->isVisible());
      // After a beep the palette stays open, so it is closed here and not by the choice.
      palette().close();
    }
  }
}

// Every setting a disabled row's sentence names is on the tab the sentence
// names, and Settings finds it there: the words agree.
TEST_F(PaletteTest, EverySettingARowNamesIsWhereItsSentenceSays) {
  WindowCoordinator& windows = f.model().windows();
  // Walks the whole enumeration, so a requirement added later is checked without touching this
  // test.
  for (ActionRequirement requirement : allCases<ActionRequirement>()) {
    std::optional<SettingsTab> tab = settingsTab(requirement);
    std::optional<std::string_view> name = settingName(requirement);
    SCOPED_TRACE(toString(requirement));
    // A tab without a name could not be scrolled to, and a name without a tab could not be found,
    // so a requirement has both or neither.
    ASSERT_EQ(tab.has_value(), name.has_value());
    if (!tab) continue;
    const std::string_view sentence = unmetReason(requirement).value_or("");
    EXPECT_NE(sentence.find("Turn on " + std::string(*name)), std::string_view::npos) << sentence;
    windows.showSettings(*tab);
    auto* settings = static_cast<SettingsView*>(windows.settingsWindow());
    // The name is a view into text with no promised terminator, so its length is passed along. A
    // null result means that the page has no control with those words.
    EXPECT_NE(settings->reveal(*tab, QString::fromUtf8(name->data(), qsizetype(name->size()))), nullptr)
        << "no " << *name << " on its tab";
  }
}

// The capture bar's key while the bar is off opens its switch, in view, and
// says what to do.
TEST_F(PaletteTest, TheCaptureBarsKeyWhileItIsOffOpensItsSwitchAndSaysSo) {
  // The test rests on the bar being off by default. Were the default to change, this would fail
  // first instead of the less obvious checks below.
  ASSERT_FALSE(f.model().preferences().captureModes.captureBar);
  f.model().perform(HotkeyAction::captureBar);
  f.settle();
  auto* settings = static_cast<SettingsView*>(f.model().windows().settingsWindow());
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(f.model().windows().settingsTab(), SettingsTab::capture);
  // The focus, and not just the open tab, is checked: the person can press Space at once to turn
  // the bar on.
  auto* button = qobject_cast<QAbstractButton*>(settings->focusWidget());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Capture bar");
  auto* form = qobject_cast<QScrollArea*>(settings->page(SettingsTab::capture));
  const QRect shown(button->mapTo(form->viewport(), QPoint(0, 0)), button->size());
  EXPECT_TRUE(form->viewport()->rect().contains(shown)) << "the switch is out of view";
  // The toast names the keys that were just pressed, so the person knows that they will work once
  // the switch is on.
  EXPECT_EQ(f.model().desktopService().toast().currentMessage(),
            "Turn on Capture bar here, then Ctrl+Shift+1 shows the capture bar.");
}

TEST_F(PaletteTest, ChoosingARowClosesFirstThenRunsAndItsRecentsSurviveARestart) {
  remember("Screenshot 1.png");
  palette().showFromMenuBar();
  PaletteState* state = palette().state();
  // This query is there for its ranking alone. The next one replaces it, so the folder action
  // doesn't run and doesn't appear among the recents.
  state->setQuery("open capture folder");
  ASSERT_FALSE(state->ranked().empty());
  EXPECT_EQ(state->ranked().front().id(), "openCaptureFolder");
  state->setQuery("clear recent");
  state->runSelected();
  EXPECT_FALSE(palette().isOpen());
  // The entry is still there although the row was chosen and the palette is closed: the action
  // waits in the queue and runs while events are settled. A palette that ran it first could be in
  // the way of an action that captures the screen.
  EXPECT_EQ(f.model().history().entries.size(), 1u) << "the action runs only after the panel closed";
  f.settle();
  EXPECT_TRUE(f.model().history().entries.empty());
  EXPECT_EQ(palette().recents().keys, std::vector<std::string>{"clearRecentCaptures"});

  palette().showFromMenuBar();
  palette().state()->setQuery("settings");
  palette().state()->runSelected();
  f.settle();
  // The newest choice comes first, and the earlier one moves down.
  EXPECT_EQ((palette().recents().keys), (std::vector<std::string>{"settings", "clearRecentCaptures"}));

  // The editors were built on the model that the restart replaces, so they are unhooked and
  // destroyed before it goes.
  f.model().shellWindows().editor = nullptr;
  editors.reset();
  f.restart();
  EXPECT_EQ((palette().recents().keys), (std::vector<std::string>{"settings", "clearRecentCaptures"}));
}

TEST_F(PaletteTest, HoverHoldsThePaletteKeyOnlyWhileASurfaceIsUnderThePointer) {
  // Looks up the one registration kept for the time of a hover. Nothing found means that the key
  // is free for other programs.
  auto transient = [this]() -> std::optional<Hotkey> {
    auto it = f.hotkeys.registered.find(HotkeyCenter::transientID);
    if (it == f.hotkeys.registered.end()) return std::nullopt;
    return it->second;
  };
  f.model().hotkeys().install();
  f.model().registerHotkeys();
  palette().hoverChanged(ActionSurface::quickAccess, true);
  EXPECT_EQ(transient(), ActionHotkeyRules::paletteKey());
  // The pointer enters the second surface before the first reports that it left. The late report
  // must not release the key, which is why it is checked once between the two and again after the
  // last one leaves.
  palette().hoverChanged(ActionSurface::notchTray, true);
  palette().hoverChanged(ActionSurface::quickAccess, false);
  EXPECT_EQ(transient(), ActionHotkeyRules::paletteKey());
  palette().hoverChanged(ActionSurface::notchTray, false);
  EXPECT_EQ(transient(), std::nullopt);

  // Pressing it over a card opens on that card, and again closes.
  CaptureItem item = card();
  // The card and the palette are told separately: the card so that it counts as the one under the
  // pointer, the palette so that it holds the key.
  cards->hover(item.id, true);
  palette().hoverChanged(ActionSurface::quickAccess, true);
  ASSERT_TRUE(f.hotkeys.press(HotkeyCenter::transientID));
  ASSERT_TRUE(palette().isOpen());
  EXPECT_EQ(palette().state()->subject(), "Quick Access: " + FilePath::lastComponent(item.url.string()));
  // The same key toggles, so the second press closes the palette instead of opening it again on
  // the card.
  ASSERT_TRUE(f.hotkeys.press(HotkeyCenter::transientID));
  EXPECT_FALSE(palette().isOpen());

  // Switched off: no key while hovering.
  palette().hoverChanged(ActionSurface::quickAccess, false);
  f.change([](CapturePreferences& p) { p.actions.set(ActionID::commandPalette, false); });
  palette().hoverChanged(ActionSurface::quickAccess, true);
  // The hover was ended and begun again with the palette switched off, so this checks what a new
  // hover registers.
  EXPECT_EQ(transient(), std::nullopt);
}

TEST_F(PaletteTest, ActionShortcutsAreRegisteredAndReachThePalette) {
  f.model().hotkeys().install();
  // Connected by hand here, so the press below travels from the registered key through the command
  // to the palette's own check.
  f.model().hotkeys().onCommand = [this](const ActionID& id) { palette().hotkeyPressed(id); };
  f.change([](CapturePreferences& p) { p.actions.hotkeys[ActionID::openLastCapture] = *Hotkey::parsing("ctrl+alt+o"); });
  f.model().registerHotkeys();
  // The number is given out at registration, so the test finds it by the key combination rather
  // than assuming a value.
  std::optional<std::uint32_t> id;
  for (const auto& [key, hotkey] : f.hotkeys.registered)
    if (hotkey == *Hotkey::parsing("ctrl+alt+o")) id = key;
  ASSERT_TRUE(id);
  remember("Screenshot 1.png");
  ASSERT_TRUE(f.hotkeys.press(*id));
  f.settle();
  // The action ran on the last capture, with the palette closed the whole time.
  EXPECT_EQ(editors->controllers().size(), 1u);
  EXPECT_FALSE(palette().isOpen());

  // A per-action shortcut equal to a registered global one is left out.
  f.change([](CapturePreferences& p) { p.actions.hotkeys[ActionID::openLastCapture] = *Hotkey::parsing("ctrl+shift+4"); });
  int withIt = 0;
  for (const auto& [key, hotkey] : f.hotkeys.registered)
    if (hotkey == *Hotkey::parsing("ctrl+shift+4")) ++withIt;
  // The one registration is the global shortcut for capturing an area, which uses the same keys.
  // The change was picked up through the connection made in SetUp, so the registering was done
  // anew before this count.
  EXPECT_EQ(withIt, 1);
}

}  // namespace
}  // namespace pictrove
