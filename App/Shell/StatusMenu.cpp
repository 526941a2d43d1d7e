/*
 * Builds the status menu from the settings, the working hotkeys, the history and the recorder's
 * state as they are at the call. fill() clears the menu and adds its rows from top to bottom,
 * mostly through item(), which ties a label to a callback. Those callbacks hold their own copy of
 * Uses and mostly go through uses.perform for a shortcut's flow or uses.run for a catalogue
 * action, so what Uses refers to must outlive the menu. offerHere() disables rows that can't run
 * here. refill() builds a scratch menu first and touches the real one only when their outlines
 * differ.
 */
#include "App/Shell/StatusMenu.h"

#include <map>

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>

#include "App/AI/AIMenu.h"
#include "App/Capture/CaptureModeMenu.h"
#include "App/DeleteLast/DeleteLastMenu.h"
#include "App/Recording/RecordingController.h"
#include "App/SendToAgent/AgentMenu.h"
#include "App/Shell/AppState.h"
#include "App/Shortcuts/DesktopShortcutService.h"
#include "App/History/HistoryService.h"
#include "App/Measure/MeasureMenu.h"
#include "App/Palette/PaletteTarget.h"
#include "App/OpenImages/OpenImages.h"
#include "App/Shell/Symbols.h"
#include "App/Shell/UpdateMenu.h"
#include "Core/Actions/ActionCatalog.h"
#include "Core/Base/FilePath.h"
#include "Core/Capture/RememberedArea.h"

namespace pictrove::StatusMenu {

// Title and keys share one text, split by a tab: "Capture Area" with Ctrl+Shift+4 becomes "Capture
// Area<Tab>Ctrl+Shift+4". Without a hotkey there is no tab, which is how StatusWindow tells that a
// row has no keys to show.
QAction* item(QMenu& menu, const QString& title, const QString& symbol, const std::optional<Hotkey>& hotkey,
              std::function<void()> perform) {
  // Global shortcuts work from anywhere, so the label is only shown, never a
  // menu accelerator.
  QAction* action = menu.addAction(hotkey ? title + QLatin1Char('\t') + QString::fromStdString(hotkey->display()) : title);
  if (!symbol.isEmpty()) Symbols::apply(*action, symbol.toStdString());
  // The menu is rebuilt each time it opens, so an item goes before what it runs.
  QObject::connect(action, &QAction::triggered, action, std::move(perform));
  // The menu owns the action, so the pointer holds only until the menu is next cleared; callers
  // use it at once to disable the item or set its tool tip.
  return action;
}

// Leaves the item as it is when `notHere` is unset or gives no reason. The reason is looked up as
// a translation source, so it must arrive untranslated.
void offerHere(QAction& item, const ActionID& id, const ActionsInThisBuild::NotHere& notHere) {
  std::optional<std::string> why = notHere ? notHere(id) : std::nullopt;
  if (!why) return;
  item.setEnabled(false);
  item.setToolTip(QObject::tr(why->c_str()));
}

namespace {

// Only a key that works is shown: where the desktop runs none of them, a
// key beside an item would promise what pressing it doesn't do.
std::optional<Hotkey> shortcut(const std::map<HotkeyAction, Hotkey>& working, HotkeyAction action) {
  auto it = working.find(action);
  if (it == working.end()) return std::nullopt;
  return it->second;
}

// Lists up to ten captures. Each callback keeps a copy of its entry, so a click acts on the
// capture that was listed even if the history has changed since. Whether an editor exists is asked
// at the click, through the reference in Uses, not when the row is built.
void fillRecent(QMenu& recent, const Uses& uses) {
  std::vector<HistoryEntry> entries = uses.history.history().recent(10);
  if (entries.empty()) recent.addAction(QObject::tr("No captures yet"))->setEnabled(false);
  for (const HistoryEntry& entry : entries) {
    bool recording = entry.kind == CaptureKind::recording;
    QString title = QString::fromStdString(FilePath::lastComponent(entry.path));
    QAction* action = item(recent, title, recording ? "film" : "photo", std::nullopt, [uses, entry, recording] {
      // Until the editor exists a screenshot opens like a recording.
      if (recording || uses.windows.editor == nullptr) uses.history.openInDefaultApp(entry);
      else uses.history.edit(entry);
    });
    // The title is only the file name; the full path tells apart two captures of the same name in
    // different folders, here and in outline().
    action->setToolTip(QString::fromStdString(entry.path));
  }
  recent.addSeparator();
  item(recent, QObject::tr("Show All in History\u2026"), "clock.arrow.circlepath", std::nullopt,
       [uses] { uses.run(ActionID::showHistory, PaletteTarget{}); });
}

// Everything a person sees of the menu and its submenus, and what the items
// act on that their texts don't say (the captures are in the recent items'
// tool tips, a destination's id in its item's data).
QString outline(const QMenu& menu) {
  // One line per action, its fields split by a control character that titles don't normally hold.
  // An enabled, visible item in a normal font has "evn" after its tool tip, followed by its data;
  // disabling it gives "dvn". Whatever else an item comes to show or act on must be added here, or
  // refill() won't notice it change.
  QString text;
  for (const QAction* action : menu.actions()) {
    text += action->isSeparator() ? QStringLiteral("--") : action->text();
    text += QLatin1Char('\x1f') + action->toolTip() + QLatin1Char('\x1f') +
            QLatin1Char(action->isEnabled() ? 'e' : 'd') + QLatin1Char(action->isVisible() ? 'v' : 'h') +
            QLatin1Char(action->font().bold() ? 'b' : 'n') + action->data().toString();
    // Submenus are included, so a new capture under Recent Captures is enough to make the outlines
    // differ.
    if (const QMenu* sub = action->menu()) text += QLatin1Char('{') + outline(*sub) + QLatin1Char('}');
    text += QLatin1Char('\n');
  }
  return text;
}

}  // namespace

bool refill(QMenu& menu, const Uses& uses) {
  // The scratch menu owns its actions and takes them with it on return, so a difference means
  // filling the real menu from scratch instead of moving rows over. Both fills read the clipboard
  // state, so a menu first filled without it is corrected here.
  QMenu fresh;
  fill(fresh, uses);
  if (outline(fresh) == outline(menu)) return false;
  fill(menu, uses);
  return true;
}

void fill(QMenu& menu, const Uses& uses, Clipboard clipboard) {
  menu.clear();
  // A disabled item's tool tip says why it can't run.
  menu.setToolTipsVisible(true);
  const CapturePreferences& settings = uses.state.preferences();
  const ActionPreferences& actions = settings.actions;
  // The working keys and the reasons are fetched once, so the rows below are judged by the same
  // answers. An unset uses.notHere gives a null function, which offerHere() takes as nothing being
  // withheld.
  const std::map<HotkeyAction, Hotkey> working = uses.desktopShortcuts.workingHotkeys();
  const ActionsInThisBuild::NotHere notHere = uses.notHere ? uses.notHere() : nullptr;
  if (actions.isOn(ActionID::showHistory))
    item(menu, QObject::tr("History\u2026"), "clock.arrow.circlepath", shortcut(working, HotkeyAction::showHistory),
         [uses] { uses.run(ActionID::showHistory, PaletteTarget{}); });
  menu.addSeparator();

  if (actions.isOn(ActionID::captureArea))
    item(menu, QObject::tr("Capture Area"), "rectangle.dashed", shortcut(working, HotkeyAction::captureArea),
         [uses] { uses.perform(HotkeyAction::captureArea); });
  if (actions.isOn(ActionID::captureWindow))
    item(menu, QObject::tr("Capture Window"), "macwindow", shortcut(working, HotkeyAction::captureWindow),
         [uses] { uses.perform(HotkeyAction::captureWindow); });
  if (actions.isOn(ActionID::captureElement) && settings.elementCapture.enabled)
    offerHere(*item(menu, QObject::tr("Capture Element"), "cursorarrow.rays",
                    shortcut(working, HotkeyAction::captureElement),
                    [uses] { uses.perform(HotkeyAction::captureElement); }),
              ActionID::captureElement, notHere);
  std::vector<CaptureModeMenu::Item> tools = CaptureModeMenu::items(settings);
  // Measuring tools go after the capture modes and are treated like them from here on.
  for (CaptureModeMenu::Item& measure : MeasureMenu::items(settings)) tools.push_back(std::move(measure));
  for (const CaptureModeMenu::Item& mode : tools) {
    // Copied out because `tools` is gone by the time the item is clicked.
    HotkeyAction action = mode.action;
    QAction* tool = item(menu, QString::fromStdString(mode.title), QString::fromStdString(mode.symbol),
                         shortcut(working, action), [uses, action] { uses.perform(action); });
    // A tool without a catalogue row has no id to ask about and stays enabled.
    if (const AppAction* row = ActionCatalog::action(action)) offerHere(*tool, row->id, notHere);
  }
  if (actions.isOn(ActionID::captureFullScreen))
    item(menu, QObject::tr("Capture Full Screen"), "display", shortcut(working, HotkeyAction::captureFullScreen),
         [uses] { uses.perform(HotkeyAction::captureFullScreen); });
  if (actions.isOn(ActionID::captureSameArea)) {
    QAction* same = item(menu, QObject::tr("Capture Same Area Again"), "arrow.counterclockwise",
                         shortcut(working, HotkeyAction::captureSameArea),
                         [uses] { uses.perform(HotkeyAction::captureSameArea); });
    // With no remembered area there is nothing to repeat, so the row stays in place but disabled,
    // saying what to do first.
    if (!RememberedArea::load(uses.defaults)) {
      same->setEnabled(false);
      same->setToolTip(QObject::tr("Capture an area first."));
    }
  }
  if (actions.isOn(ActionID::captureAndSend))
    item(menu, QObject::tr("Capture and Send to Agent"), "paperplane", shortcut(working, HotkeyAction::sendToAgent),
         [uses] { uses.perform(HotkeyAction::sendToAgent); });
  menu.addSeparator();

  bool recording = uses.recorder.isRecording();
  // One row serves both states, each with its own switch: with Record Screen off and Stop
  // Recording on, it appears only while recording. Both run the same hotkey action and show the
  // same key. The separator belongs to the row, so leaving the row out leaves no extra line.
  if (recording ? actions.isOn(ActionID::stopRecording) : actions.isOn(ActionID::recordScreen)) {
    item(menu, recording ? QObject::tr("Stop Recording") : QObject::tr("Record Screen"),
         recording ? "stop.circle" : "record.circle", shortcut(working, HotkeyAction::recordScreen),
         [uses] { uses.perform(HotkeyAction::recordScreen); });
    menu.addSeparator();
  }

  QMenu* recent = menu.addMenu(QObject::tr("Recent Captures"));
  // A submenu's icon sits on the action that opens it.
  Symbols::apply(*recent->menuAction(), "clock");
  fillRecent(*recent, uses);
  for (AIMenu::Item& ai : AIMenu::items(settings, uses.history.history()))
    item(menu, ai.title, ai.symbol, std::nullopt, [uses, ai] { AIMenu::choose(ai, uses.run); });
  AgentMenu::addItems(menu, {uses.state, uses.history, uses.sendToAgent, uses.ai, uses.showSettings});
  // The row appears only when DeleteLastMenu gives one. Its key is looked up through the
  // catalogue, whose row is used without a check: the catalogue must keep one for this action.
  if (auto last = DeleteLastMenu::item(settings, uses.history.history()))
    item(menu, last->title, last->symbol,
         uses.desktopShortcuts.workingHotkey(*ActionCatalog::action(ActionID::deleteLastCapture), working),
         [uses] { uses.run(ActionID::deleteLastCapture, PaletteTarget{}); });
  if (settings.openImages && actions.isOn(ActionID::editClipboardImage)) {
    QAction* edit = item(menu, QObject::tr("Edit Image from Clipboard"), "doc.on.clipboard", std::nullopt,
                         [uses] { uses.run(ActionID::editClipboardImage, PaletteTarget{}); });
    // Disabled only on a definite no: with Clipboard::readWhenOpened the question isn't asked, and
    // with clipboardHasImage unset there is no answer, so the row stays enabled in both cases.
    if (clipboard == Clipboard::read && uses.clipboardHasImage && !uses.clipboardHasImage()) {
      edit->setEnabled(false);
      edit->setToolTip(QString::fromUtf8(unmetReason(ActionRequirement::clipboardImage).value_or("").data()));
    }
  }
  if (actions.isOn(ActionID::openCaptureFolder))
    item(menu, QObject::tr("Open Capture Folder"), "folder", std::nullopt,
         [uses] { uses.run(ActionID::openCaptureFolder, PaletteTarget{}); });
  menu.addSeparator();

  if (actions.isOn(ActionID::commandPalette)) {
    // Used without a null check, so the catalogue must hold the palette's row.
    const AppAction* palette = ActionCatalog::action(ActionID::commandPalette);
    item(menu, QObject::tr(palette->title.c_str()), "command", uses.desktopShortcuts.workingHotkey(*palette, working),
         [uses] { uses.run(ActionID::commandPalette, PaletteTarget{}); });
  }
  // Offered only while the screen can't be read. Unlike notHere and clipboardHasImage,
  // screenAccess is called without a check and must be set before fill().
  if (!uses.screenAccess() && actions.isOn(ActionID::permissionHelp))
    item(menu, QObject::tr("Screen Sharing Permission\u2026"), "exclamationmark.triangle", std::nullopt,
         [uses] { uses.run(ActionID::permissionHelp, PaletteTarget{}); });
  UpdateMenu::addItems(menu, uses, notHere);
  // Keys that would only work while this menu is open aren't shown: a tray
  // menu's labels are read as shortcuts that work from anywhere.
  item(menu, QObject::tr("Settings\u2026"), "gearshape", std::nullopt,
       [uses] { uses.run(ActionID::settings, PaletteTarget{}); });
  // Not made with item(), which would tie the callback to the action. Queued, the quit runs from
  // the event loop once the click has been dealt with. No switch hides this row.
  QAction* quit = menu.addAction(QObject::tr("Quit Pictrove"));
  Symbols::apply(*quit, "rectangle.portrait.and.arrow.right");
  // The menu outlives the item, which a rebuild may take before the quit runs.
  QObject::connect(quit, &QAction::triggered, &menu, uses.quit, Qt::QueuedConnection);
}

}  // namespace pictrove::StatusMenu
