#include "App/AI/AIMenu.h"
#include "App/Shortcuts/DesktopShortcutService.h"
#include "App/History/HistoryService.h"
#include "App/Shell/StatusMenu.h"

#include <map>

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>

#include "App/Capture/CaptureModeMenu.h"
#include "App/DeleteLast/DeleteLastController.h"
#include "App/DeleteLast/DeleteLastMenu.h"
#include "App/Palette/ActionRunner.h"
#include "App/Palette/CommandPalette.h"
#include "App/Permission/PermissionController.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingService.h"
#include "App/SendToAgent/AgentMenu.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/AppModel.h"
#include "App/Measure/MeasureMenu.h"
#include "App/OpenImages/OpenImages.h"
#include "App/Shell/Symbols.h"
#include "App/Shell/UpdateMenu.h"
#include "Core/Actions/ActionCatalog.h"
#include "Core/Base/FilePath.h"
#include "Core/Capture/RememberedArea.h"

namespace pictrove::StatusMenu {

QAction* item(QMenu& menu, AppModel& model, const QString& title, const QString& symbol,
              const std::optional<Hotkey>& hotkey, std::function<void(AppModel&)> perform) {
  // Global shortcuts work from anywhere, so the label is only shown, never a
  // menu accelerator.
  QAction* action = menu.addAction(hotkey ? title + QLatin1Char('\t') + QString::fromStdString(hotkey->display()) : title);
  if (!symbol.isEmpty()) Symbols::apply(*action, symbol.toStdString());
  // The menu is rebuilt each time it opens, so its items never outlive the model.
  QObject::connect(action, &QAction::triggered, &model, [&model, perform = std::move(perform)] { perform(model); });
  return action;
}

namespace {

// Only a key that works is shown: where the desktop runs none of them, a
// key beside an item would promise what pressing it doesn't do.
std::optional<Hotkey> shortcut(const std::map<HotkeyAction, Hotkey>& working, HotkeyAction action) {
  auto it = working.find(action);
  if (it == working.end()) return std::nullopt;
  return it->second;
}

void fillRecent(QMenu& recent, AppModel& model) {
  std::vector<HistoryEntry> entries = model.history().recent(10);
  if (entries.empty()) recent.addAction(QObject::tr("No captures yet"))->setEnabled(false);
  for (const HistoryEntry& entry : entries) {
    bool recording = entry.kind == CaptureKind::recording;
    QString title = QString::fromStdString(FilePath::lastComponent(entry.path));
    QAction* action = item(recent, model, title, recording ? "film" : "photo", std::nullopt,
                           [entry, recording](AppModel& m) {
                             // Until the editor exists a screenshot opens like a recording.
                             if (recording || m.editor == nullptr) m.historyService().openInDefaultApp(entry);
                             else m.historyService().edit(entry);
                           });
    action->setToolTip(QString::fromStdString(entry.path));
  }
  recent.addSeparator();
  item(recent, model, QObject::tr("Show All in History\u2026"), "clock.arrow.circlepath", std::nullopt,
       [](AppModel& m) { m.showHistory(); });
}

}  // namespace

void fill(QMenu& menu, AppModel& model) {
  menu.clear();
  // A disabled item's tool tip says why it can't run.
  menu.setToolTipsVisible(true);
  const CapturePreferences& settings = model.preferences();
  const ActionPreferences& actions = settings.actions;
  const std::map<HotkeyAction, Hotkey> working = model.desktopShortcuts().workingHotkeys();
  if (actions.isOn(ActionID::showHistory))
    item(menu, model, QObject::tr("History\u2026"), "clock.arrow.circlepath", shortcut(working, HotkeyAction::showHistory),
         [](AppModel& m) { m.showHistory(); });
  menu.addSeparator();

  if (actions.isOn(ActionID::captureArea))
    item(menu, model, QObject::tr("Capture Area"), "rectangle.dashed", shortcut(working, HotkeyAction::captureArea),
         [](AppModel& m) { m.perform(HotkeyAction::captureArea); });
  if (actions.isOn(ActionID::captureWindow))
    item(menu, model, QObject::tr("Capture Window"), "macwindow", shortcut(working, HotkeyAction::captureWindow),
         [](AppModel& m) { m.perform(HotkeyAction::captureWindow); });
  if (actions.isOn(ActionID::captureElement) && settings.elementCapture.enabled)
    item(menu, model, QObject::tr("Capture Element"), "cursorarrow.rays", shortcut(working, HotkeyAction::captureElement),
         [](AppModel& m) { m.perform(HotkeyAction::captureElement); });
  std::vector<CaptureModeMenu::Item> tools = CaptureModeMenu::items(settings);
  for (CaptureModeMenu::Item& measure : MeasureMenu::items(settings)) tools.push_back(std::move(measure));
  for (const CaptureModeMenu::Item& mode : tools) {
    HotkeyAction action = mode.action;
    item(menu, model, QString::fromStdString(mode.title), QString::fromStdString(mode.symbol), shortcut(working, action),
         [action](AppModel& m) { m.perform(action); });
  }
  if (actions.isOn(ActionID::captureFullScreen))
    item(menu, model, QObject::tr("Capture Full Screen"), "display", shortcut(working, HotkeyAction::captureFullScreen),
         [](AppModel& m) { m.perform(HotkeyAction::captureFullScreen); });
  if (actions.isOn(ActionID::captureSameArea)) {
    QAction* same = item(menu, model, QObject::tr("Capture Same Area Again"), "arrow.counterclockwise",
                         shortcut(working, HotkeyAction::captureSameArea),
                         [](AppModel& m) { m.perform(HotkeyAction::captureSameArea); });
    if (!RememberedArea::load(model.defaults())) {
      same->setEnabled(false);
      same->setToolTip(QObject::tr("Capture an area first."));
    }
  }
  if (actions.isOn(ActionID::captureAndSend))
    item(menu, model, QObject::tr("Capture and Send to Agent"), "paperplane", shortcut(working, HotkeyAction::sendToAgent),
         [](AppModel& m) { m.perform(HotkeyAction::sendToAgent); });
  menu.addSeparator();

  bool recording = model.recording().recorder().isRecording();
  if (recording ? actions.isOn(ActionID::stopRecording) : actions.isOn(ActionID::recordScreen)) {
    item(menu, model, recording ? QObject::tr("Stop Recording") : QObject::tr("Record Screen"),
         recording ? "stop.circle" : "record.circle", shortcut(working, HotkeyAction::recordScreen),
         [](AppModel& m) { m.perform(HotkeyAction::recordScreen); });
    menu.addSeparator();
  }

  QMenu* recent = menu.addMenu(QObject::tr("Recent Captures"));
  Symbols::apply(*recent->menuAction(), "clock");
  fillRecent(*recent, model);
  for (AIMenu::Item& ai : AIMenu::items(model.preferences(), model.history()))
    item(menu, model, ai.title, ai.symbol, std::nullopt, [ai](AppModel& m) {
      AIMenu::choose(ai, [&m](const ActionID& id, const PaletteTarget& target) {
        m.actions().run(id, std::nullopt, target);
      });
    });
  AgentMenu::addItems(menu, {model.state(), model.historyService(), model.sendToAgent(),
                             [&model]() -> AIController& { return model.ai(); },
                             [&model](SettingsTab tab) { model.windows().showSettings(tab); }});
  if (auto last = DeleteLastMenu::item(settings, model.history()))
    item(menu, model, last->title, last->symbol, last->hotkey, [](AppModel& m) { m.deleteLast().deleteLast(); });
  if (settings.openImages && actions.isOn(ActionID::editClipboardImage)) {
    QAction* edit = item(menu, model, QObject::tr("Edit Image from Clipboard"), "doc.on.clipboard", std::nullopt,
                         [](AppModel& m) { OpenImages::editClipboardImage(m.openImages()); });
    if (!OpenImages::clipboardImageSource()) {
      edit->setEnabled(false);
      edit->setToolTip(QString::fromUtf8(unmetReason(ActionRequirement::clipboardImage).value_or("").data()));
    }
  }
  if (actions.isOn(ActionID::openCaptureFolder))
    item(menu, model, QObject::tr("Open Capture Folder"), "folder", std::nullopt,
         [](AppModel& m) { m.openCaptureFolder(); });
  menu.addSeparator();

  if (actions.isOn(ActionID::commandPalette)) {
    const AppAction* palette = ActionCatalog::action(ActionID::commandPalette);
    item(menu, model, QObject::tr(palette->title.c_str()), "command", model.desktopShortcuts().workingHotkey(*palette, working),
         [](AppModel& m) { m.palette().showFromMenuBar(); });
  }
  if (model.permission().access() != ScreenRecordingAccess::granted && actions.isOn(ActionID::permissionHelp))
    item(menu, model, QObject::tr("Screen Sharing Permission\u2026"), "exclamationmark.triangle", std::nullopt,
         [](AppModel& m) { m.permission().showGuide(false); });
  UpdateMenu::addItems(menu, model);
  // Keys that would only work while this menu is open aren't shown: a tray
  // menu's labels are read as shortcuts that work from anywhere.
  item(menu, model, QObject::tr("Settings\u2026"), "gearshape", std::nullopt,
       [](AppModel& m) { m.windows().showSettings(SettingsTab::general); });
  QAction* quit = menu.addAction(QObject::tr("Quit Pictrove"));
  Symbols::apply(*quit, "rectangle.portrait.and.arrow.right");
  QObject::connect(quit, &QAction::triggered, &model, [&model] { model.quit(); }, Qt::QueuedConnection);
}

}  // namespace pictrove::StatusMenu
