#include <gtest/gtest.h>

#include <fstream>

#include <QAbstractSlider>
#include <QAccessible>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QSpontaneKeyEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QToolButton>

#include "App/AI/AIController.h"
#include "App/Recording/RecordingService.h"
#include "App/Agents/AgentController.h"
#include "App/Agents/AgentSettingsView.h"
#include "App/Settings/AISettingsView.h"
#include "App/Settings/DesktopKeysSection.h"
#include "App/Settings/GeneralSettingsView.h"
#include "App/Settings/HistorySettingsSection.h"
#include "App/Settings/NotchSettingsView.h"
#include "App/Settings/SettingsView.h"
#include "App/Settings/ShortcutSettingsView.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shortcuts/ShortcutSheetController.h"
#include "App/Shortcuts/ShortcutSheetPanel.h"
#include "App/Shell/Symbols.h"
#include "Core/Agents/AgentLogStore.h"
#include "Platform/Fake/FakeAccessibilityProbe.h"
#include "Platform/Fake/FakeDesktopScreenshotKeys.h"
#include "Platform/Fake/FakeLoginItem.h"
#include "SibraKit/SibraAI/SibraAISettingsSection.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/SettingsPageUses.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

class SettingsFixture : public ::testing::Test {
 protected:
  SettingsView& window(SettingsTab tab = SettingsTab::general) {
    f.model().windows().showSettings(tab);
    return *static_cast<SettingsView*>(f.model().windows().settingsWindow());
  }
  template <class T>
  T& page(SettingsTab tab) {
    return *static_cast<T*>(window(tab).page(tab));
  }

  ModelFixture f;
  FakeLoginItem& loginItem = f.loginItem;
};

TEST_F(SettingsFixture, OneWindowOnTheNamedTabKeptWhenClosed) {
  EXPECT_EQ(SettingsTabs::fromRaw("general"), SettingsTab::general);
  EXPECT_EQ(SettingsTabs::fromRaw("General"), std::nullopt);
  EXPECT_EQ(SettingsTabs::fromRaw("quickAccess"), SettingsTab::quickAccess);

  SettingsView& first = window(SettingsTab::capture);
  EXPECT_EQ(first.windowTitle(), "Pictrove Settings");
  EXPECT_EQ(first.size(), QSize(700, 520));
  // The person may make it larger, or smaller down to a usable size.
  EXPECT_LT(first.minimumSize().width(), 700);
  EXPECT_GT(first.maximumSize().width(), 700);
  EXPECT_GT(first.maximumSize().height(), 520);
  EXPECT_EQ(first.tabs().currentWidget(), first.page(SettingsTab::capture));
  QStringList labels;
  for (QToolButton* button : first.tabBar().buttons()) labels << button->text();
  EXPECT_EQ(labels, (QStringList{"General", "Capture", "Shortcuts", "Actions", "Quick Access", "Recording", "AI", "Agents",
                                 "Send to Agent"}));
  EXPECT_EQ(first.tabBar().current(), SettingsTab::capture);

  // Another tab opens in the same window.
  EXPECT_EQ(&window(SettingsTab::sendToAgent), &first);
  EXPECT_EQ(f.model().windows().settingsTab(), SettingsTab::sendToAgent);
  EXPECT_EQ(first.tabs().currentWidget(), first.page(SettingsTab::sendToAgent));

  // A clicked tab is remembered; closing keeps the window where it was.
  first.tabBar().button(SettingsTab::recording)->click();
  EXPECT_EQ(f.model().windows().settingsTab(), SettingsTab::recording);
  EXPECT_EQ(first.tabs().currentWidget(), first.page(SettingsTab::recording));
  first.tabs().setCurrentWidget(first.page(SettingsTab::agents));
  EXPECT_EQ(first.tabBar().current(), SettingsTab::agents);
  first.tabBar().button(SettingsTab::recording)->click();
  first.move(first.pos() + QPoint(37, 11));
  QPoint moved = first.pos();
  first.close();
  EXPECT_EQ(&window(SettingsTab::recording), &first);
  EXPECT_EQ(first.pos(), moved);
  EXPECT_EQ(first.tabs().currentWidget(), first.page(SettingsTab::recording));
}

// At the usual font sizes the nine tabs share one row in the window as it first
// opens: 700 wide at 9 and 10 points, as wide as the row needs at 11.
TEST_F(SettingsFixture, AssistiveToolsSeePageTabsAndPressingOneShowsItsPage) {
  SettingsView& shown = window(SettingsTab::general);
  QAccessibleInterface* row = QAccessible::queryAccessibleInterface(&shown.tabBar());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->role(), QAccessible::PageTabList);
  // Backwards, so each press moves to another page.
  for (auto it = SettingsTabs::shownOrder.rbegin(); it != SettingsTabs::shownOrder.rend(); ++it) {
    QToolButton* button = shown.tabBar().button(*it);
    QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->role(), QAccessible::PageTab) << button->text().toStdString();
    EXPECT_EQ(tab->text(QAccessible::Name), button->text());
    QAccessibleActionInterface* actions = tab->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->actionNames().value(0), QAccessibleActionInterface::pressAction()) << button->text().toStdString();
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(shown.tabs().currentWidget(), shown.page(*it)) << button->text().toStdString();
    EXPECT_EQ(f.model().windows().settingsTab(), *it);
    EXPECT_TRUE(tab->state().selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(shown.page(*it))->text(QAccessible::Name), button->text());
  }
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(shown.tabBar().button(SettingsTab::capture))->state().selected);
}

TEST(SettingsTabRow, OneRowAtTheUsualFontSizes) {
  const QFont original = QApplication::font();
  for (double points : {9.0, 10.0, 11.0}) {
    SCOPED_TRACE(points);
    QFont font = original;
    font.setPointSizeF(points);
    QApplication::setFont(font);
    ModelFixture fixture;
    fixture.model().windows().showSettings(SettingsTab::general);
    auto& shown = *static_cast<SettingsView*>(fixture.model().windows().settingsWindow());
    QApplication::processEvents();
    if (points <= 10) EXPECT_EQ(shown.size(), QSize(700, 520));
    else EXPECT_EQ(shown.size().height(), 520);
    QList<QToolButton*> buttons = shown.tabBar().buttons();
    ASSERT_EQ(buttons.size(), 9);
    for (QToolButton* button : buttons) {
      EXPECT_EQ(button->y(), buttons.front()->y()) << button->text().toStdString() << " is on another row";
      EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 4)
          << button->text().toStdString();
      EXPECT_LE(button->mapTo(&shown, QPoint(button->width(), 0)).x(), shown.size().width())
          << button->text().toStdString();
    }
    shown.close();
  }
  QApplication::setFont(original);
}

// What keeps a tab button from reading whole: hidden, outside the bar or the
// window, narrower than its label needs, or lying over another button.
QStringList cutTabs(QWidget& window, const QList<QToolButton*>& buttons) {
  QStringList problems;
  for (QToolButton* button : buttons) {
    QString name = button->text();
    if (!button->isVisible()) problems << name + " is hidden";
    for (QWidget* p = button->parentWidget(); p != nullptr; p = p == &window ? nullptr : p->parentWidget())
      if (!p->rect().contains(QRect(button->mapTo(p, QPoint(0, 0)), button->size())))
        problems << name + " is clipped by " + p->objectName();
    if (button->width() < button->sizeHint().width() || button->height() < button->sizeHint().height())
      problems << name + " is cut";
    for (QToolButton* other : buttons)
      if (other != button && other->geometry().intersects(button->geometry())) problems << name + " overlaps";
  }
  return problems;
}

TEST_F(SettingsFixture, EveryTabButtonIsWholeInsideTheWindowAboveThePanes) {
  SettingsView& shown = window();
  QApplication::processEvents();
  EXPECT_EQ(cutTabs(shown, shown.tabBar().buttons()), QStringList());
  QRect bar(shown.tabBar().mapTo(&shown, QPoint(0, 0)), shown.tabBar().size());
  QRect panes(shown.tabs().mapTo(&shown, QPoint(0, 0)), shown.tabs().size());
  EXPECT_LE(bar.bottom(), panes.top());
  EXPECT_GE(panes.height(), 380) << "the bar leaves the panes too little room";
  // Only the pane shown is made when the window opens.
  EXPECT_EQ(shown.tabs().count(), 1);
  // Each button shows its own pane, and the window remembers it.
  for (SettingsTab tab : SettingsTabs::shownOrder) {
    QToolButton* button = shown.tabBar().button(tab);
    if (button == nullptr) continue;
    button->click();
    EXPECT_EQ(shown.tabs().currentWidget(), shown.page(tab)) << toString(tab);
    EXPECT_EQ(f.model().windows().settingsTab(), tab) << toString(tab);
    EXPECT_TRUE(button->isChecked()) << toString(tab);
  }
  EXPECT_EQ(shown.tabBar().buttons().size(), shown.tabs().count());

  // More tabs than one row holds, with long labels, wrap onto more rows.
  QWidget frame;
  frame.setObjectName("frame");
  frame.setFixedSize(SettingsView::width, SettingsView::height);
  auto* layout = new QVBoxLayout(&frame);
  auto* many = new SettingsTabBar;
  many->setObjectName("many");
  layout->addWidget(many);
  layout->addStretch();
  for (int copy = 0; copy < 2; ++copy)
    for (SettingsTab tab : SettingsTabs::shownOrder) {
      QString label = QString::fromLatin1(toString(tab).data()) + (copy ? " with a longer label" : "");
      many->addTab(tab, Symbols::icon("gearshape"), label);
    }
  frame.show();
  QApplication::processEvents();
  EXPECT_EQ(cutTabs(frame, many->buttons()), QStringList());
  EXPECT_GT(many->height(), 2 * many->buttons().front()->height()) << "no second row";
}

TEST_F(SettingsFixture, TheFileNameExampleFollowsThePatternAndTheFolderShortensOnlyTheHomeFolder) {
  auto& general = page<GeneralSettingsView>(SettingsTab::general);
  auto* pattern = general.findChild<QLineEdit*>("fileName");
  auto* example = general.findChild<QLabel*>("fileNameExample");
  auto* folder = general.findChild<QLabel*>("saveFolder");
  ASSERT_TRUE(pattern && example && folder);
  EXPECT_TRUE(example->text().startsWith("Example: Screenshot 2026-06-12 at ")) << example->text().toStdString();
  EXPECT_EQ(folder->text(), "~/Desktop");

  pattern->clear();
  QTest::keyClicks(pattern, "Shot {mode}");
  EXPECT_EQ(f.model().preferences().filenamePattern, "Shot {mode}");
  EXPECT_TRUE(example->text().startsWith("Example: Shot Area.png  Tokens: {kind} {date} {time}"))
      << example->text().toStdString();

  // A sibling whose name starts like the home folder keeps its whole path.
  std::string sibling = f.paths.home.string() + "ice/Shots";
  f.change([&](CapturePreferences& p) { p.saveFolderPath = sibling; });
  EXPECT_EQ(folder->toolTip().toStdString(), sibling);
}

// Choose… asks the desktop's dialog without waiting on it, from the folder
// saved to now; only a folder it chose is kept, and where the desktop has no
// such dialog, Qt's opens instead.
TEST_F(SettingsFixture, ChooseAsksTheDesktopsFolderDialogAndQtsOnlyWhereThereIsNone) {
  auto& general = page<GeneralSettingsView>(SettingsTab::general);
  QPushButton* choose = nullptr;
  for (auto* button : general.findChildren<QPushButton*>())
    if (button->text() == "Choose\u2026") choose = button;
  ASSERT_TRUE(choose);
  FakeFolderChooser& chooser = f.folderChooser;
  const std::string before = f.model().preferences().saveFolder(f.paths.saveFolders).string();
  const std::string chosen = (f.paths.home / "Shots").string();
  fs::create_directories(chosen);
  struct Case {
    FolderChooser::Outcome outcome;
    std::string kept;
    bool qtsOpens;
  };
  for (const Case& c : {Case{FolderChooser::Outcome::cancelled, before, false},
                        Case{FolderChooser::Outcome::chosen, chosen, false},
                        Case{FolderChooser::Outcome::unavailable, chosen, true}}) {
    SCOPED_TRACE(int(c.outcome));
    chooser.asked.clear();
    chooser.pending.clear();
    choose->click();
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].title, "Save to");
    EXPECT_EQ(chooser.asked[0].acceptLabel, "Save Here");
    EXPECT_EQ(chooser.asked[0].start.string(), f.model().preferences().saveFolder(f.paths.saveFolders).string());
    EXPECT_TRUE(general.findChildren<QFileDialog*>().isEmpty()) << "nothing of ours opened while the desktop asks";
    chooser.pending[0]({c.outcome, c.outcome == FolderChooser::Outcome::chosen ? fs::path(chosen) : fs::path()});
    EXPECT_EQ(f.model().preferences().saveFolder(f.paths.saveFolders).string(), c.kept);
    auto panels = general.findChildren<QFileDialog*>();
    ASSERT_EQ(panels.size(), c.qtsOpens ? 1 : 0);
    if (c.qtsOpens) {
      EXPECT_EQ(panels[0]->directory().absolutePath().toStdString(), chosen);
      panels[0]->reject();
    }
  }
}

// The Open images section tells of the file manager's entries, one line a
// service, and promises drops on the tray icon only where the icon takes them.
TEST_F(SettingsFixture, OpenImagesListsTheServicesAndPromisesDropsOnlyWhereTheTrayTakesThem) {
  const QStringList services{
      "File manager services: right-click image files, then Open With (or Open With Other Application).",
      "Annotate in Pictrove: opens each image in the editor.",
      "Beautify in Pictrove: opens the Beautify window (needs Beautify on in Settings, Capture).",
      "Compress with Pictrove: writes a smaller JPEG (HEIC stays HEIC) next to the image.",
      "Copy Text with Pictrove: copies the text in the images.",
      "Hide Sensitive Info with Pictrove: writes a copy with emails, keys, card numbers and faces pixelated next to "
      "the image.",
      "They show up once Pictrove is installed. They need no permission."};
  for (bool drops : {false, true}) {
    SCOPED_TRACE(drops ? "a tray that takes drops" : "a tray that doesn't");
    f.model().shellWindows().trayTakesDrops = drops;
    GeneralSettingsView general(generalUses(f.model()), generalHooks(f.model()));
    QStringList texts;
    for (QLabel* label : general.findChildren<QLabel*>()) texts << label->text();
    const qsizetype first = texts.indexOf(services.front());
    ASSERT_GE(first, 0) << texts.join('\n').toStdString();
    EXPECT_EQ(texts.mid(first, services.size()), services);
    EXPECT_EQ(texts.filter("Drop image files on the tray icon to edit them.").size(), drops ? 1 : 0);
    EXPECT_EQ(texts.filter("Open With lists Pictrove for PNG").size(), 1);
  }
}

TEST_F(SettingsFixture, OpeningAtLoginShowsAFailureAndTheRealState) {
  auto& general = page<GeneralSettingsView>(SettingsTab::general);
  auto* login = general.findChild<QCheckBox*>("launchAtLogin");
  auto* error = general.findChild<QLabel*>("launchError");
  ASSERT_TRUE(login && error);
  login->click();
  EXPECT_TRUE(loginItem.enabled);
  EXPECT_TRUE(error->text().isEmpty());
  login->click();
  EXPECT_FALSE(loginItem.enabled);

  loginItem.failure = "Pictrove couldn't make the autostart folder (Not a directory).";
  login->click();
  EXPECT_FALSE(login->isChecked());
  EXPECT_EQ(error->text().toStdString(), *loginItem.failure);
  EXPECT_FALSE(error->isHidden());
}

class HistoryFixture : public SettingsFixture {
 protected:
  // 120 captures, newest first: each saved in the person's folder with a copy
  // in the history folder.
  void fill() {
    fs::create_directories(f.paths.historyFolder());
    fs::create_directories(saved());
    CaptureHistory history;
    for (int i = 0; i < 120; ++i) {
      HistoryEntry e;
      e.id = Uuid::random();
      e.path = (saved() / ("Shot " + std::to_string(i) + ".png")).string();
      e.copyPath = (f.paths.historyFolder() / ("Shot " + std::to_string(i) + ".png")).string();
      e.date = Date{1781234567.0 - i};
      std::ofstream(e.path) << "saved";
      std::ofstream(*e.copyPath) << "copy";
      history.entries.push_back(e);
    }
    f.model().setHistory(history);
  }
  fs::path saved() const { return f.folder.path() / "Saved"; }
  static std::size_t count(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  static void answer(QMessageBox* question, const QString& button) {
    ASSERT_NE(question, nullptr);
    for (QAbstractButton* b : question->buttons())
      if (b->text() == button) return b->click();
    ADD_FAILURE() << "no button " << button.toStdString();
  }
};

TEST_F(HistoryFixture, ALowerLimitIsAskedAboutAndDeletesOnlyHistorysCopies) {
  fill();
  auto& general = page<GeneralSettingsView>(SettingsTab::general);
  auto* section = general.findChild<HistorySettingsSection*>();
  auto* field = general.findChild<QLineEdit*>("historyLimit");
  ASSERT_TRUE(section && field);
  EXPECT_EQ(field->text(), "50");

  field->setText("20");
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_NE(section->question(), nullptr);
  EXPECT_EQ(section->question()->text(), "Keep only the last 20 captures?");
  EXPECT_EQ(section->question()->informativeText(),
            "History's copies of the 100 oldest captures are deleted. Files you saved in your folders stay.");
  answer(section->question(), "Cancel");
  EXPECT_EQ(field->text(), "50");
  EXPECT_EQ(f.model().preferences().historyLimit, 50);
  EXPECT_EQ(f.model().history().entries.size(), 120u);
  EXPECT_EQ(count(f.paths.historyFolder()), 120u);

  field->setText("20");
  QTest::keyClick(field, Qt::Key_Return);
  answer(section->question(), "Keep 20");
  EXPECT_EQ(f.model().preferences().historyLimit, 20);
  EXPECT_EQ(f.model().history().entries.size(), 20u);
  ASSERT_TRUE(ModelFixture::settleFiles());  // the copies are deleted off the GUI thread
  EXPECT_EQ(count(f.paths.historyFolder()), 20u);
  EXPECT_EQ(count(saved()), 120u);
}

TEST_F(HistoryFixture, UnlimitedNeverAsksAndTheQuestionCountsTheOldest) {
  f.change([](CapturePreferences& p) { p.historyUnlimited = true; });
  fill();
  auto& general = page<GeneralSettingsView>(SettingsTab::general);
  auto* section = general.findChild<HistorySettingsSection*>();
  auto* keep = general.findChild<QComboBox*>("historyKeep");
  ASSERT_TRUE(section && keep);
  EXPECT_EQ(keep->currentIndex(), 1);
  EXPECT_EQ(f.model().history().entries.size(), 120u);

  // Leaving Unlimited with 120 captures asks about the 70 beyond 50.
  keep->setCurrentIndex(0);
  Q_EMIT keep->activated(0);
  ASSERT_NE(section->question(), nullptr);
  EXPECT_EQ(section->question()->text(), "Keep only the last 50 captures?");
  EXPECT_TRUE(section->question()->informativeText().contains("the 70 oldest"));
  answer(section->question(), "Cancel");
  EXPECT_TRUE(f.model().preferences().historyUnlimited);
  EXPECT_EQ(keep->currentIndex(), 1);
  EXPECT_EQ(f.model().history().entries.size(), 120u);

  keep->setCurrentIndex(1);
  Q_EMIT keep->activated(1);
  EXPECT_EQ(section->question(), nullptr);
}

TEST_F(HistoryFixture, LimitTextThatIsNoNumberChangesNothingAndClearingEmptiesTheHistory) {
  fill();
  auto& general = page<GeneralSettingsView>(SettingsTab::general);
  auto* section = general.findChild<HistorySettingsSection*>();
  auto* field = general.findChild<QLineEdit*>("historyLimit");
  field->setText("twenty");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(section->question(), nullptr);
  EXPECT_EQ(field->text(), "50");
  EXPECT_EQ(f.model().preferences().historyLimit, 50);

  field->setText("0");
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_NE(section->question(), nullptr);
  EXPECT_EQ(section->question()->text(), "Keep only the last 1 captures?");
  answer(section->question(), "Keep 1");
  EXPECT_EQ(f.model().preferences().historyLimit, 1);

  general.findChild<QPushButton*>("clearHistory")->click();
  answer(section->question(), "Clear History");
  EXPECT_TRUE(f.model().history().entries.empty());
  ASSERT_TRUE(ModelFixture::settleFiles());
  EXPECT_EQ(count(f.paths.historyFolder()), 0u);
  EXPECT_EQ(count(saved()), 120u);
  EXPECT_FALSE(general.findChild<QPushButton*>("clearHistory")->isEnabled());
}

TEST_F(SettingsFixture, AStoredValueOutsideAPickersChoicesStaysWithNoRowMarked) {
  f.change([](CapturePreferences& p) {
    p.windowPadding = 20;
    p.recording.frameRate = 50;
  });
  QWidget* capture = window(SettingsTab::capture).page(SettingsTab::capture);
  auto* padding = capture->findChild<QComboBox*>("windowPadding");
  auto* rate = window(SettingsTab::recording).page(SettingsTab::recording)->findChild<QComboBox*>("frameRate");
  ASSERT_TRUE(padding && rate);
  EXPECT_EQ(padding->currentIndex(), -1);
  EXPECT_EQ(rate->currentIndex(), -1);
  f.change([](CapturePreferences& p) { p.playSound = true; });
  EXPECT_EQ(f.model().preferences().windowPadding, 20);
  padding->setCurrentIndex(2);
  Q_EMIT padding->activated(2);
  EXPECT_EQ(f.model().preferences().windowPadding, 32);
}

// Scrolling a page over a pop-up, a spin box or a slider the person never
// gave the focus moves the page and changes no setting, on every tab and for
// rows a section makes after the others (the Beautify default preset).
TEST_F(SettingsFixture, TheWheelOverAnUnfocusedControlChangesNoSetting) {
  f.change([](CapturePreferences& p) {
    p.beautify.enabled = true;
    p.beautify.presets = BeautifyPreset::builtIn();
    p.beautify.presets.push_back({Uuid::random(), "Second", p.beautify.presets.front().style});
    p.beautify.defaultPresetID = p.beautify.presets.front().id;
  });
  const SettingsTab tabs[] = {SettingsTab::general,   SettingsTab::capture, SettingsTab::shortcuts,
                              SettingsTab::quickAccess, SettingsTab::recording, SettingsTab::ai,
                              SettingsTab::agents,    SettingsTab::sendToAgent, SettingsTab::actions};
  QStringList tried;
  for (SettingsTab tab : tabs) {
    SettingsView& shown = window(tab);
    // In the active window, where the wheel would give a control the focus.
    shown.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    for (QWidget* control : shown.page(tab)->findChildren<QWidget*>()) {
      const bool takesWheel = qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
                              (qobject_cast<QAbstractSlider*>(control) && !qobject_cast<QScrollBar*>(control));
      if (!takesWheel || !control->isVisible() || !control->isEnabled()) continue;
      SCOPED_TRACE(control->objectName().toStdString());
      tried << control->objectName();
      shown.setFocus();
      const CapturePreferences before = f.model().preferences();
      for (int notch : {-120, 120}) {
        const QPointF at = QRectF(control->rect()).center();
        QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As from the mouse: only such a wheel gives the focus and moves on to the page.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::sendEvent(control, &wheel);
      }
      // The wheel must not be what gives it the focus.
      EXPECT_NE(control->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
      EXPECT_FALSE(control->hasFocus());
      EXPECT_TRUE(f.model().preferences() == before);
    }
  }
  EXPECT_TRUE(tried.contains("defaultPreset")) << tried.join(", ").toStdString();
}

// No display here reports a notch: the Quick Access tab offers no switch for
// one, and the switch stored stays as it was.
TEST_F(SettingsFixture, TheQuickAccessTabOffersNoNotch) {
  auto& tab = page<QuickAccessSettingsView>(SettingsTab::quickAccess);
  QStringList shown;
  for (auto* box : tab.findChildren<QGroupBox*>()) shown << box->title();
  for (auto* check : tab.findChildren<QCheckBox*>()) shown << check->text();
  for (auto* label : tab.findChildren<QLabel*>()) shown << label->text();
  for (const QString& text : shown) EXPECT_FALSE(text.contains("notch", Qt::CaseInsensitive)) << text.toStdString();
  EXPECT_EQ(tab.findChildren<QComboBox*>().size(), 2) << "the corner and the time a card stays";
  EXPECT_TRUE(f.model().preferences().useNotch);
}

// The AI tab: the translation language follows its switch, and the last
// background problem has a section of its own, there only while there is one.
TEST_F(SettingsFixture, TheAITabShowsTheLastProblemsSectionOnlyWhileThereIsOne) {
  auto& tab = page<AISettingsView>(SettingsTab::ai);
  AIController& ai = f.model().ai();
  auto* section = qobject_cast<QGroupBox*>(tab.lastProblem()->parentWidget());
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->title(), "Last problem");
  EXPECT_FALSE(section->isVisibleTo(&tab)) << "an empty section is shown";

  ai.reportProblem(AIController::Work::index, "Couldn't save the search index: No space left on device");
  EXPECT_TRUE(section->isVisibleTo(&tab));
  EXPECT_TRUE(tab.lastProblem()->isVisibleTo(&tab));
  EXPECT_EQ(tab.lastProblem()->text(), "Couldn't save the search index: No space left on device");
  EXPECT_TRUE(tab.lastProblem()->textInteractionFlags() & Qt::TextSelectableByMouse);
  ai.workSucceeded(AIController::Work::index);
  EXPECT_FALSE(section->isVisibleTo(&tab));

  EXPECT_FALSE(tab.translateInto()->isEnabled());
  f.change([](CapturePreferences& p) { p.ai.translate = true; });
  EXPECT_TRUE(tab.translateInto()->isEnabled());
}

TEST_F(SettingsFixture, TheCameraPickerListsTheCamerasFoundWhenShownAndStoresTheChosenId) {
  f.cameras.plugIn({{"/dev/video4", "Desk Camera HD"}, {"/dev/video0", "Integrated Camera"}});
  f.change([](CapturePreferences& p) { p.recording.camera.enabled = true; });
  QWidget* recording = window(SettingsTab::recording).page(SettingsTab::recording);
  auto* picker = recording->findChild<QComboBox*>("cameraDevice");
  auto* none = recording->findChild<QLabel*>("noCamera");
  ASSERT_TRUE(picker && none);
  ASSERT_TRUE(settleLanes({RecordingService::camerasLane}));
  QStringList rows;
  for (int i = 0; i < picker->count(); ++i) rows << picker->itemText(i);
  EXPECT_EQ(rows, (QStringList{"Default camera", "Desk Camera HD", "Integrated Camera"}));
  EXPECT_EQ(picker->currentIndex(), 0) << "the stored empty id is the default camera";
  EXPECT_TRUE(none->isHidden());

  picker->setCurrentIndex(1);
  Q_EMIT picker->activated(1);
  EXPECT_EQ(f.model().preferences().recording.camera.deviceID, "/dev/video4");
  auto saved = f.defaults.value("preferences.v1");
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["recording"]["camera"]["deviceID"], "/dev/video4");

  // Unplugged: the next showing lists none, marks no row, keeps the stored
  // id and says no camera was found.
  f.cameras.plugIn({});
  const std::size_t before = f.cameras.askedOn().size();
  f.model().windows().settingsWindow()->close();
  window(SettingsTab::recording);
  ASSERT_TRUE(settleLanes({RecordingService::camerasLane}));
  EXPECT_GT(f.cameras.askedOn().size(), before) << "read again when shown";
  EXPECT_EQ(picker->count(), 1);
  EXPECT_EQ(picker->currentIndex(), -1);
  EXPECT_EQ(f.model().preferences().recording.camera.deviceID, "/dev/video4");
  EXPECT_FALSE(none->isHidden());
  // With the camera off, neither the picker nor the line shows.
  f.change([](CapturePreferences& p) { p.recording.camera.enabled = false; });
  EXPECT_TRUE(picker->isHidden());
  EXPECT_TRUE(none->isHidden());
}

class ShortcutFixture : public SettingsFixture {
 protected:
  ShortcutFixture() {
    QObject::connect(&f.model(), &AppModel::shortcutsChanged, [this] { f.model().registerHotkeys(); });
  }
  ShortcutSettingsView& view() { return page<ShortcutSettingsView>(SettingsTab::shortcuts); }
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view().shortcutButton(HotkeyAction::captureFullScreen), &event);
  }
  bool registered(const Hotkey& hotkey) const {
    for (const auto& [id, h] : f.hotkeys.registered)
      if (h == hotkey) return true;
    return false;
  }
};

TEST_F(ShortcutFixture, RecordingTurnsTheShortcutsOffAndStoresTheNewOne) {
  f.model().registerHotkeys();
  EXPECT_EQ(view().shortcutButton(HotkeyAction::captureArea)->accessibleName(), "Shortcut for Capture Area");
  Hotkey area = *Hotkey::parsing("ctrl+shift+4");
  ASSERT_TRUE(registered(area));
  QPushButton* button = view().shortcutButton(HotkeyAction::captureFullScreen);
  EXPECT_EQ(button->text(), "Ctrl+Shift+3");
  button->click();
  EXPECT_EQ(button->text(), "Press keys\u2026");
  EXPECT_TRUE(f.model().hotkeys().isSuspended());
  EXPECT_TRUE(f.hotkeys.registered.empty());

  // Another action's shortcut is recorded, not run, and refused.
  press(Qt::Key_4, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(view().message(), "Ctrl+Shift+4: Already used for Capture Area.");
  EXPECT_EQ(view().recording(), HotkeyAction::captureFullScreen);
  press(Qt::Key_A);
  EXPECT_EQ(view().message(), "A: Add Super, Ctrl or Alt so typing doesn't trigger it.");
  EXPECT_EQ(view().recording(), HotkeyAction::captureFullScreen);

  press(Qt::Key_Control, Qt::ControlModifier);
  press(Qt::Key_5, Qt::ControlModifier | Qt::AltModifier);
  Hotkey chosen = *Hotkey::parsing("ctrl+option+5");
  EXPECT_EQ(f.model().preferences().hotkeys.at(HotkeyAction::captureFullScreen), chosen);
  EXPECT_EQ(view().recording(), std::nullopt);
  EXPECT_EQ(view().message(), std::nullopt);
  EXPECT_FALSE(f.model().hotkeys().isSuspended());
  EXPECT_TRUE(registered(chosen));
  EXPECT_TRUE(registered(area));
  EXPECT_EQ(button->text(), "Ctrl+Alt+5");
}

// Clicking a shortcut to record it moves no row: the notes under the rows
// step aside but keep their room.
TEST_F(ShortcutFixture, TheRowsKeepTheirPlacesWhileAShortcutIsRecorded) {
  f.hotkeys.refusal = "Another program holds these keys.";
  f.model().registerHotkeys();
  ShortcutSettingsView& shortcuts = view();
  QWidget* window = shortcuts.window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto placeOf = [&](HotkeyAction action) {
    QApplication::processEvents();
    return shortcuts.shortcutButton(action)->mapTo(window, QPoint());
  };
  const QPoint before = placeOf(HotkeyAction::recordScreen);
  shortcuts.shortcutButton(HotkeyAction::captureArea)->click();
  ASSERT_EQ(shortcuts.recording(), HotkeyAction::captureArea);
  EXPECT_EQ(placeOf(HotkeyAction::recordScreen), before);
  shortcuts.shortcutButton(HotkeyAction::captureArea)->click();
  EXPECT_EQ(placeOf(HotkeyAction::recordScreen), before);
}

TEST_F(ShortcutFixture, AShortcutOtherProgramsUseIsKeptAndWarnedAbout) {
  auto* clash = view().findChild<QLabel*>(QStringLiteral("clash.captureFullScreen"));
  ASSERT_NE(clash, nullptr);
  EXPECT_TRUE(clash->isHidden());
  view().shortcutButton(HotkeyAction::captureFullScreen)->click();
  press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(f.model().preferences().hotkeys.at(HotkeyAction::captureFullScreen), *Hotkey::parsing("ctrl+shift+t"));
  EXPECT_FALSE(clash->isHidden());
  EXPECT_EQ(clash->text(), "Terminals, browsers and editors use Ctrl+Shift+T themselves, and it won't reach them while "
                           "Pictrove has it. Shift+Super+T stays out of their way.");
}

// The desktop's screenshot bindings that hold one of Pictrove's keys are
// named, handed over (only those keys go) and given back as they were.
TEST_F(SettingsFixture, TheDesktopsScreenshotKeysThatClashAreNamedHandedOverAndGivenBack) {
  auto desktop = std::make_shared<FakeDesktopScreenshotKeys::State>();
  const DesktopKeyBinding area{"GNOME", "org.gnome.shell.keybindings screenshot", "Take a screenshot",
                               {"<Shift>Print", "<Control><Shift>4"}};
  const DesktopKeyBinding ofWindow{"GNOME", "org.gnome.shell.keybindings screenshot-window",
                                   "Take a screenshot of a window", {"<Alt>Print"}};
  desktop->bindings = {area, ofWindow};
  f.makeDesktopScreenshotKeys = [desktop] { return std::make_unique<FakeDesktopScreenshotKeys>(desktop); };
  QWidget* tab = window(SettingsTab::shortcuts).page(SettingsTab::shortcuts);
  auto* section = tab->findChild<DesktopKeysSection*>();
  auto* status = tab->findChild<QLabel*>("desktopKeysStatus");
  auto* handOver = tab->findChild<QPushButton*>("handOverDesktopKeys");
  auto* giveBack = tab->findChild<QPushButton*>("giveBackDesktopKeys");
  ASSERT_TRUE(section && status && handOver && giveBack);
  auto settle = [&] {
    bool done = false;
    QObject::connect(section, &DesktopKeysSection::settled, section, [&done] { done = true; }, Qt::SingleShotConnection);
    return QTest::qWaitFor([&] { return done; }, 5000);
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return !section->busy() && status->text().contains("holds"); }, 5000))
      << status->text().toStdString();
  EXPECT_EQ(status->text(), "GNOME's \u201cTake a screenshot\u201d holds Ctrl+Shift+4, which Capture Area uses.");
  EXPECT_TRUE(handOver->isEnabled());
  EXPECT_TRUE(giveBack->isHidden());

  handOver->click();
  ASSERT_TRUE(settle());
  {
    std::lock_guard guard(desktop->lock);
    EXPECT_EQ(desktop->bindings[0].keys, std::vector<std::string>{"<Shift>Print"}) << "only Pictrove's key goes";
    EXPECT_EQ(desktop->bindings[1], ofWindow);
  }
  EXPECT_EQ(status->text(), "None of GNOME's screenshot keys is one Pictrove's shortcuts use.");
  EXPECT_FALSE(handOver->isEnabled());
  EXPECT_FALSE(giveBack->isHidden());
  // What it held is kept across a restart.
  EXPECT_EQ(DesktopKeys::handedOver(f.defaults.value(std::string(DesktopKeys::handedOverKey))),
            std::vector<DesktopKeyBinding>{area});

  // Changing Pictrove's shortcut to a key the desktop holds names that one.
  f.change([](CapturePreferences& p) { p.hotkeys[HotkeyAction::captureWindow] = *DesktopKeys::fromAccelerator("<Alt>F5"); });
  {
    std::lock_guard guard(desktop->lock);
    desktop->bindings[1].keys.push_back("<Alt>F5");
  }
  section->refresh();
  ASSERT_TRUE(settle());
  EXPECT_EQ(status->text(), "GNOME's \u201cTake a screenshot of a window\u201d holds Alt+F5, which Capture Window uses.");

  giveBack->click();
  ASSERT_TRUE(settle());
  {
    std::lock_guard guard(desktop->lock);
    EXPECT_EQ(desktop->bindings[0], area) << "given back as it was";
  }
  EXPECT_FALSE(f.defaults.value(std::string(DesktopKeys::handedOverKey)));
  EXPECT_TRUE(giveBack->isHidden());
}

TEST_F(SettingsFixture, WithoutAKnownDesktopTheSectionSaysWhereToLook) {
  auto desktop = std::make_shared<FakeDesktopScreenshotKeys::State>();
  desktop->desktop.reset();
  f.makeDesktopScreenshotKeys = [desktop] { return std::make_unique<FakeDesktopScreenshotKeys>(desktop); };
  QWidget* tab = window(SettingsTab::shortcuts).page(SettingsTab::shortcuts);
  EXPECT_EQ(tab->findChild<QLabel*>("desktopKeysStatus")->text(),
            "Pictrove can't read this desktop's screenshot keys. If a shortcut doesn't work, the desktop may hold its "
            "keys: look in the desktop's keyboard settings.");
  EXPECT_TRUE(tab->findChild<QPushButton*>("handOverDesktopKeys")->isHidden());
  EXPECT_EQ(desktop->reads, 0);
  // The replacement keys swap every shortcut; turning it off restores the defaults.
  auto* replace = tab->findChild<QCheckBox*>("replaceSystemShortcuts");
  ASSERT_NE(replace, nullptr);
  EXPECT_EQ(replace->text(), "Use Print, Shift+Print and Alt+Print instead");
  replace->click();
  EXPECT_TRUE(f.model().preferences().systemShortcutsReplaced);
  EXPECT_EQ(f.model().preferences().hotkeys, hotkeyActionSystemReplacements());
  replace->click();
  EXPECT_EQ(f.model().preferences().hotkeys, hotkeyActionDefaults());
}

TEST_F(ShortcutFixture, TheSheetButtonOpensThePinnedKeyboardShortcuts) {
  EXPECT_EQ(f.model().shortcutSheet().panel(), nullptr);
  view().findChild<QPushButton*>("showKeyboardShortcuts")->click();
  ShortcutSheetPanel* sheet = f.model().shortcutSheet().panel();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_TRUE(sheet->isPinned());
}

TEST_F(ShortcutFixture, EscFocusLossAndAnotherTabEndRecording) {
  f.model().registerHotkeys();
  QPushButton* button = view().shortcutButton(HotkeyAction::captureFullScreen);
  CapturePreferences before = f.model().preferences();

  button->click();
  press(Qt::Key_Escape);
  EXPECT_EQ(view().recording(), std::nullopt);
  EXPECT_FALSE(f.model().hotkeys().isSuspended());

  button->click();
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(view().window(), &deactivate);
  EXPECT_EQ(view().recording(), std::nullopt);
  EXPECT_FALSE(f.model().hotkeys().isSuspended());

  button->click();
  window().tabs().setCurrentWidget(window().page(SettingsTab::general));
  EXPECT_EQ(view().recording(), std::nullopt);
  EXPECT_FALSE(f.model().hotkeys().isSuspended());
  EXPECT_FALSE(f.hotkeys.registered.empty());
  EXPECT_EQ(f.model().preferences(), before);

  // Backspace alone clears the shortcut.
  window(SettingsTab::shortcuts);
  button->click();
  press(Qt::Key_Backspace);
  EXPECT_FALSE(f.model().preferences().hotkeys.count(HotkeyAction::captureFullScreen));
  EXPECT_EQ(button->text(), "None");
}

TEST_F(SettingsFixture, TheAgentsPaneFollowsItsSwitchesShowsFiftyRowsAndCopiesOneLine) {
  std::vector<AgentLogEntry> entries;
  for (int i = 0; i < 200; ++i) {
    AgentLogEntry e;
    e.id = Uuid::random();
    e.date = Date{1781234567.0 - i};
    e.client = "claude";
    e.action = "shot";
    e.target = "<b>area</b> " + std::to_string(i);
    e.outcome = AgentLogOutcome::done;
    entries.push_back(e);
  }
  AgentLogStore(f.paths.dataFolder / "Agent Log.json").save(AgentLog(entries));
  auto& pane = page<AgentSettingsView>(SettingsTab::agents);
  ASSERT_TRUE(serveEventsUntil([&] { return f.model().agents().logLoaded(); }));
  EXPECT_EQ(pane.findChildren<QWidget*>("agentLogRow").size(), 50);
  bool plainTarget = false;
  for (QLabel* label : pane.findChildren<QLabel*>())
    if (label->text().startsWith("<b>area</b> 0")) plainTarget = label->textFormat() == Qt::PlainText;
  EXPECT_TRUE(plainTarget);

  auto* claude = pane.findChild<QPushButton*>("install.claudeCode");
  auto* cli = pane.findChild<QPushButton*>("setUpCommandLine");
  auto* clear = pane.findChild<QPushButton*>("clearLog");
  ASSERT_TRUE(claude && cli && clear);
  // Agents off: only the switch, the limits and Clear Log are usable.
  EXPECT_FALSE(claude->isEnabledTo(&pane));
  EXPECT_FALSE(cli->isEnabledTo(&pane));
  EXPECT_TRUE(clear->isEnabled());
  AgentSettings on = f.model().agents().settings();
  on.enabled = true;
  on.commandLine = true;
  f.model().agents().setSettings(on);
  EXPECT_FALSE(claude->isEnabledTo(&pane));
  EXPECT_TRUE(cli->isEnabledTo(&pane));

  cli->click();
  ASSERT_TRUE(pane.setup().has_value());
  QStringList shown = pane.setup()->snippet.split('\n');
  ASSERT_EQ(shown.size(), 3);
  EXPECT_TRUE(shown[1].isEmpty());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), shown[0]);

  clear->click();
  EXPECT_EQ(pane.findChildren<QWidget*>("agentLogRow").size(), 0);
  EXPECT_FALSE(clear->isEnabled());
}

// The limits' pickers show the value stored, one they don't offer too (the
// file takes 1 to 60), in its order; picking an offered one leaves only the
// offered choices.
TEST_F(SettingsFixture, TheAgentsLimitsShowTheStoredValues) {
  auto& pane = page<AgentSettingsView>(SettingsTab::agents);
  auto* perMinute = pane.findChild<QComboBox*>("requestsPerMinute");
  auto* clip = pane.findChild<QComboBox*>("longestClip");
  ASSERT_TRUE(perMinute && clip);
  auto items = [](const QComboBox* picker) {
    QStringList shown;
    for (int i = 0; i < picker->count(); ++i) shown << picker->itemText(i);
    return shown.join(", ").toStdString();
  };
  struct Case {
    int perMinute, clip;
    const char* perMinuteItems;
    const char* clipItems;
  };
  const Case cases[] = {
      {6, 30, "2, 6, 12, 30", "10 seconds, 30 seconds, 60 seconds"},
      {60, 45, "2, 6, 12, 30, 60", "10 seconds, 30 seconds, 45 seconds, 60 seconds"},
      {1, 5, "1, 2, 6, 12, 30", "5 seconds, 10 seconds, 30 seconds, 60 seconds"},
      {12, 60, "2, 6, 12, 30", "10 seconds, 30 seconds, 60 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perMinute);
    AgentSettings stored = f.model().agents().settings();
    stored.requestsPerMinute = c.perMinute;
    stored.longestClip = c.clip;
    f.model().agents().setSettings(stored);
    EXPECT_EQ(perMinute->currentText(), QString::number(c.perMinute));
    EXPECT_EQ(clip->currentText(), QString("%1 seconds").arg(c.clip));
    EXPECT_EQ(items(perMinute), c.perMinuteItems);
    EXPECT_EQ(items(clip), c.clipItems);
  }

  AgentSettings stored = f.model().agents().settings();
  stored.requestsPerMinute = 60;
  f.model().agents().setSettings(stored);
  Q_EMIT perMinute->activated(perMinute->findData(30));
  EXPECT_EQ(f.model().agents().settings().requestsPerMinute, 30);
  EXPECT_EQ(perMinute->currentText(), "30");
  EXPECT_EQ(items(perMinute), "2, 6, 12, 30");
}

}  // namespace
}  // namespace pictrove

namespace pictrove {
namespace {

// A key pasted in the AI tab is another program's copy, read off the GUI
// thread: an owner that doesn't answer holds up nothing, and the key comes
// once it does. Qt's clipboard waited for it on the GUI thread.
TEST_F(SettingsFixture, AKeyIsPastedWithoutWaitingForTheClipboardsOwner) {
  FakeClipboardReader& other = f.desktopClipboard;
  other.offer = {{{"text/plain", "  sk-ant-7 \n"}}};
  other.hold();
  auto& engine = page<AISettingsView>(SettingsTab::ai).engineSection();
  engine.pasteButton()->click();
  EXPECT_EQ(engine.keyDraft(), "") << "answered before the owner did";
  other.release();
  EXPECT_TRUE(QTest::qWaitFor([&] { return engine.keyDraft() == "sk-ant-7"; }, 5000)) << engine.keyDraft().toStdString();
}

}  // namespace
}  // namespace pictrove
