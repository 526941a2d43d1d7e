#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "App/SendToAgent/SendToAgentSettingsView.h"
#include "App/Settings/SettingsView.h"
#include "App/Settings/WindowCoordinator.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

class SendToAgentPane : public ::testing::Test {
 protected:
  SendToAgentSettingsView& pane() {
    f.model().windows().showSettings(SettingsTab::sendToAgent);
    auto* window = static_cast<SettingsView*>(f.model().windows().settingsWindow());
    return *static_cast<SendToAgentSettingsView*>(window->page(SettingsTab::sendToAgent));
  }
  template <class T = QWidget>
  T* named(const QString& name) {
    return pane().findChild<T*>(name);
  }
  const AgentPreferences& agent() { return f.model().preferences().agent; }
  // What was saved, read back as a fresh start would.
  AgentPreferences saved() { return CapturePreferences::load(f.defaults).agent; }

  // The rows on screen, top to bottom: name, kind, whether marked Default,
  // whether selected.
  struct Row {
    QString name, kind;
    bool isDefault, selected;
    friend bool operator==(const Row&, const Row&) = default;
  };
  std::vector<Row> rows() {
    std::vector<Row> out;
    for (const AgentDestination& d : agent().destinations) {
      auto* row = named<QPushButton>(QStringLiteral("destination.") + QString::fromStdString(d.id.string()));
      if (row == nullptr) {
        ADD_FAILURE() << "no row for " << d.name;
        continue;
      }
      // A row whose name is its kind's title shows no second line.
      auto* kind = row->findChild<QLabel*>("kind");
      out.push_back({row->findChild<QLabel*>("name")->text(), kind ? kind->text() : QString(),
                     row->findChild<QLabel*>("default") != nullptr, row->isChecked()});
    }
    return out;
  }
  void click(const AgentDestination& d) {
    named<QPushButton>(QStringLiteral("destination.") + QString::fromStdString(d.id.string()))->click();
  }
  bool editorShown() { return !named<QGroupBox>("destinationEditor")->isHidden(); }
  // Enabled states of Duplicate, Delete, Move up, Move down, Make Default.
  std::vector<bool> enabled() {
    return {named("duplicateDestination")->isEnabled(), named("deleteDestination")->isEnabled(),
            named("moveDestinationUp")->isEnabled(), named("moveDestinationDown")->isEnabled(),
            named("makeDefaultDestination")->isEnabled()};
  }
  void addFromMenu(const char* kind) {
    auto* add = named<QToolButton>("addDestination");
    add->menu()->findChild<QAction*>(QStringLiteral("add.") + kind)->trigger();
  }

  ModelFixture f;
};

TEST_F(SendToAgentPane, TheTabOpensWithTheShortcutAndTheIncludeSwitchesWritingTheSettings) {
  SendToAgentSettingsView& view = pane();
  EXPECT_EQ(f.model().windows().settingsTab(), SettingsTab::sendToAgent);
  EXPECT_EQ(named<QLabel>("sendToAgentShortcut")->text(), "Shift+Super+A");
  CapturePreferences unbound = f.model().preferences();
  unbound.hotkeys.erase(HotkeyAction::sendToAgent);
  f.model().setPreferences(unbound);
  EXPECT_EQ(named<QLabel>("sendToAgentShortcut")->text(), "No shortcut");

  struct Case {
    const char* name;
    bool AgentPreferences::*field;
  };
  for (Case c : {Case{"includeText", &AgentPreferences::includeText},
                 Case{"includeRepository", &AgentPreferences::includeRepository},
                 Case{"includeBrowserAddress", &AgentPreferences::includeBrowserAddress}}) {
    SCOPED_TRACE(c.name);
    auto* box = named<QCheckBox>(c.name);
    bool before = agent().*c.field;
    EXPECT_EQ(box->isChecked(), before);
    box->click();
    EXPECT_EQ(agent().*c.field, !before);
    EXPECT_EQ(saved().*c.field, !before);
  }
  EXPECT_FALSE(view.selection());
  EXPECT_FALSE(editorShown());
  // Firefox's address bar is read too, so the caption names it.
  QStringList captions;
  for (QLabel* label : view.findChildren<QLabel*>()) captions << label->text();
  EXPECT_TRUE(captions.join('\n').contains("Asks Firefox, Chrome")) << captions.join('\n').toStdString();
}

TEST_F(SendToAgentPane, SelectionDecidesWhichButtonsWorkAndWhereTheDefaultMarkerSits) {
  pane();
  const std::vector<AgentDestination> presets = agent().destinations;
  ASSERT_EQ(presets.size(), 4u);
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false, false})) << "nothing selected";
  EXPECT_TRUE(named("addDestination")->isEnabled());
  EXPECT_TRUE(named("restoreDestinations")->isEnabled());
  EXPECT_EQ(rows().front(), (Row{"Clipboard prompt", "", true, false}));

  // Clicking a row selects it and opens its editor; clicking it again clears both.
  click(presets[0]);
  EXPECT_EQ(pane().selection(), presets[0].id);
  EXPECT_TRUE(editorShown());
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, true, false})) << "first and default";
  click(presets[0]);
  EXPECT_FALSE(pane().selection());
  EXPECT_FALSE(editorShown());

  // With no stored default the first row is it: moving the third up twice
  // moves the marker to it, and it can't be made default.
  click(presets[2]);
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true, true}));
  named<QToolButton>("moveDestinationUp")->click();
  named<QToolButton>("moveDestinationUp")->click();
  EXPECT_EQ(agent().destinations.front().id, presets[2].id);
  EXPECT_TRUE(rows().front().isDefault);
  EXPECT_TRUE(rows().front().selected);
  EXPECT_FALSE(rows()[1].isDefault);
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, true, false}));
  EXPECT_EQ(pane().selection(), presets[2].id) << "moving keeps the selection";

  // Make Default on another one, then deleting it falls back on the first.
  click(presets[3]);
  named<QPushButton>("makeDefaultDestination")->click();
  EXPECT_EQ(agent().defaultDestinationID, presets[3].id);
  EXPECT_EQ(saved().defaultDestinationID, presets[3].id);
  EXPECT_FALSE(named("makeDefaultDestination")->isEnabled());
  EXPECT_FALSE(named("moveDestinationDown")->isEnabled()) << "last";
  named<QPushButton>("deleteDestination")->click();
  EXPECT_FALSE(pane().selection());
  EXPECT_EQ(agent().destinations.size(), 3u);
  EXPECT_FALSE(agent().destination(presets[3].id));
  EXPECT_EQ(agent().defaultDestination()->id, presets[2].id);
  EXPECT_TRUE(rows().front().isDefault);
}

TEST_F(SendToAgentPane, AddDuplicateAndRestoreSelectAsTheyShouldAndKeepTheSwitches) {
  pane();
  addFromMenu("customCommand");
  ASSERT_EQ(agent().destinations.size(), 5u);
  const AgentDestination added = agent().destinations.back();
  EXPECT_EQ(added.kind, AgentDestinationKind::customCommand);
  EXPECT_EQ(pane().selection(), added.id);
  EXPECT_TRUE(editorShown());
  EXPECT_EQ(named<QLineEdit>("destinationName")->text(), "Custom command");
  addFromMenu("customCommand");
  EXPECT_EQ(agent().destinations.back().name, "Custom command 2");

  named<QPushButton>("duplicateDestination")->click();
  ASSERT_EQ(agent().destinations.size(), 7u);
  EXPECT_EQ(pane().selection(), agent().destinations.back().id);
  EXPECT_NE(agent().destinations.back().id, agent().destinations[5].id);

  // A list of one: it is first, last and default.
  CapturePreferences one = f.model().preferences();
  one.agent.destinations = {added};
  one.agent.includeText = false;
  one.agent.defaultDestinationID = agent().destinations[1].id;  // gone: the first stands in
  f.model().setPreferences(one);
  EXPECT_FALSE(editorShown()) << "the selected copy went elsewhere";
  named<QPushButton>("duplicateDestination")->click();
  EXPECT_FALSE(pane().selection()) << "no copy of a destination that is gone";
  click(added);
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, false, false}));

  named<QPushButton>("restoreDestinations")->click();
  EXPECT_EQ(agent().destinations, AgentDestination::presets());
  EXPECT_FALSE(agent().defaultDestinationID);
  EXPECT_FALSE(pane().selection());
  EXPECT_FALSE(agent().includeText) << "the switches stay";
  EXPECT_EQ(saved().destinations, AgentDestination::presets());
}

TEST_F(SendToAgentPane, TheEditorStoresEveryKeystrokeAndShowsTheRowsOfItsKind) {
  SendToAgentSettingsView& view = pane();
  addFromMenu("customCommand");
  const Uuid id = *view.selection();
  auto stored = [&] { return *saved().destination(id); };
  auto* name = named<QLineEdit>("destinationName");
  name->selectAll();
  QTest::keyClick(name, Qt::Key_Backspace);
  EXPECT_EQ(stored().name, "");
  EXPECT_EQ(named<QGroupBox>("destinationEditor")->title(), "Edit ");
  QTest::keyClicks(name, "Run");
  EXPECT_EQ(stored().name, "Run");
  EXPECT_EQ(rows().back().name, "Run");
  EXPECT_EQ(named<QGroupBox>("destinationEditor")->title(), "Edit Run");

  auto* command = named<QPlainTextEdit>("destinationCommand");
  auto* unknown = named<QLabel>("unknownPlaceholders");
  EXPECT_EQ(command->toPlainText(), "xdg-open {image}") << "a new command starts from the example";
  command->selectAll();
  QTest::keyClick(command, Qt::Key_Backspace);
  EXPECT_EQ(stored().command, "");
  QTest::keyClicks(command, "xdg-open {image}");
  EXPECT_EQ(stored().command, "xdg-open {image}");
  EXPECT_TRUE(unknown->isHidden());
  QTest::keyClicks(command, " {size} {{x}} {title} {size} {page}");
  EXPECT_EQ(unknown->property("warning").toString(), "Unknown: {size}, {page}");
  EXPECT_FALSE(unknown->isHidden());
  // A form the command can't be run in says so under it, and is stored as typed.
  auto* refusal = named<QLabel>("commandRefusal");
  EXPECT_TRUE(refusal->isHidden());
  QTest::keyClicks(command, " | sh");
  EXPECT_FALSE(refusal->isHidden());
  EXPECT_EQ(refusal->property("warning").toString(),
            "Pictrove can't pass the screenshot's path safely to `sh`; put {image} where it is an argument, e.g. "
            "`claude {prompt}`.");
  EXPECT_TRUE(stored().command.ends_with(" | sh"));
  for (int i = 0; i < 5; ++i) QTest::keyClick(command, Qt::Key_Backspace);
  EXPECT_TRUE(refusal->isHidden());
  EXPECT_TRUE(named<QLabel>("placeholderHelp")->text().startsWith(
      "Placeholders: {image} the screenshot (PNG), {markdown} the context as a Markdown file,"));

  // Running without a terminal hides "Open in" and keeps its value.
  auto* terminal = named<QComboBox>("destinationTerminal");
  EXPECT_FALSE(terminal->isHidden());
  named<QCheckBox>("runsInBackground")->click();
  EXPECT_TRUE(stored().runsInBackground);
  EXPECT_TRUE(terminal->isHidden());

  // Another kind and back: the command and the switch come back.
  auto* kind = named<QComboBox>("destinationKind");
  kind->setCurrentIndex(0);
  Q_EMIT kind->activated(0);
  EXPECT_EQ(stored().kind, AgentDestinationKind::clipboard);
  EXPECT_TRUE(command->isHidden());
  EXPECT_TRUE(terminal->isHidden());
  kind->setCurrentIndex(4);
  Q_EMIT kind->activated(4);
  EXPECT_EQ(command->toPlainText().toStdString(), stored().command);
  EXPECT_TRUE(named<QCheckBox>("runsInBackground")->isChecked());
  EXPECT_TRUE(stored().command.starts_with("xdg-open {image} {size}"));

  // A Claude Code destination names its program; a stored iTerm marks nothing.
  kind->setCurrentIndex(2);
  Q_EMIT kind->activated(2);
  EXPECT_FALSE(terminal->isHidden());
  EXPECT_EQ(named<QLabel>("terminalNote")->text(),
            "Opens a new Terminal window in the repository (or the pack's folder) and starts claude with the prompt, "
            "the screenshot and the context file.");
  CapturePreferences iterm = f.model().preferences();
  AgentDestination d = *iterm.agent.destination(id);
  d.terminal = TerminalApp::iTerm;
  iterm.agent.update(d);
  f.model().setPreferences(iterm);
  EXPECT_EQ(terminal->currentIndex(), -1);
  EXPECT_EQ(terminal->count(), 1) << "iTerm isn't offered here";
}

TEST_F(SendToAgentPane, TheFolderRowShortensOnlyTheHomeFolderAndTheChooserSetsAndClearsIt) {
  const std::string home = "/home/ann";
  CapturePreferences noFolder;
  CapturePreferences folder;
  folder.saveFolderPath = "/srv/shots";
  struct Case {
    std::optional<std::string> path;
    const CapturePreferences& preferences;
    QString text;
  };
  for (const Case& c : {Case{std::nullopt, noFolder, "~/Pictures/Screenshots (capture folder)"},
                        Case{std::nullopt, folder, "/srv/shots (capture folder)"},
                        Case{"/home/ann/Packs", noFolder, "~/Packs"},
                        Case{"/home/ann", noFolder, "~"},
                        Case{"/home/anna/Packs", noFolder, "/home/anna/Packs"},
                        Case{"/srv/home/ann/Packs", noFolder, "/srv/home/ann/Packs"},
                        Case{"/tmp/home/ann", noFolder, "/tmp/home/ann"}}) {
    EXPECT_EQ(DestinationEditor::folderText(c.path, c.preferences, home,
                                            {"/home/ann/Pictures/Screenshots", "/home/ann/Videos/Screencasts"}),
              c.text)
        << c.path.value_or("none");
  }

  SendToAgentSettingsView& view = pane();
  addFromMenu("markdownFile");
  const Uuid id = *view.selection();
  auto* shown = named<QLabel>("destinationFolder");
  auto* useCaptureFolder = named<QPushButton>("useCaptureFolder");
  EXPECT_EQ(shown->text(), "~/Desktop (capture folder)");
  EXPECT_TRUE(useCaptureFolder->isHidden());
  EXPECT_TRUE(named("destinationCommand")->isHidden());

  // Asked of the desktop without waiting; only a folder chosen is kept.
  std::string chosen = (f.paths.home / "Packs").string();
  FakeFolderChooser& chooser = f.folderChooser;
  auto answer = [&](FolderChooser::Outcome outcome, const std::string& folder) {
    ASSERT_EQ(chooser.pending.size(), 1u);
    auto done = std::move(chooser.pending.front());
    chooser.pending.clear();
    done({outcome, folder});
  };
  named<QPushButton>("chooseDestinationFolder")->click();
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].acceptLabel, "Use This Folder");
  EXPECT_EQ(chooser.asked[0].start, f.paths.home / "Desktop");
  EXPECT_TRUE(view.findChildren<QFileDialog*>().isEmpty()) << "nothing of ours opened while the desktop asks";
  answer(FolderChooser::Outcome::cancelled, {});
  EXPECT_FALSE(agent().destination(id)->folderPath) << "cancelled";
  // An answer that comes once another destination is selected changes neither.
  named<QPushButton>("chooseDestinationFolder")->click();
  addFromMenu("markdownFile");
  const Uuid other = *view.selection();
  ASSERT_NE(other, id);
  answer(FolderChooser::Outcome::chosen, chosen);
  EXPECT_FALSE(agent().destination(id)->folderPath);
  EXPECT_FALSE(agent().destination(other)->folderPath);
  click(*agent().destination(id));
  ASSERT_EQ(view.selection(), id);
  named<QPushButton>("chooseDestinationFolder")->click();
  answer(FolderChooser::Outcome::chosen, chosen);
  EXPECT_EQ(saved().destination(id)->folderPath, chosen) << "stored whole, not with ~";
  EXPECT_EQ(shown->text(), "~/Packs");
  EXPECT_FALSE(useCaptureFolder->isHidden());
  useCaptureFolder->click();
  EXPECT_FALSE(agent().destination(id)->folderPath);
  EXPECT_EQ(shown->text(), "~/Desktop (capture folder)");
}

}  // namespace
}  // namespace pictrove
