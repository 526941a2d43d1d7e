#include "App/Shell/StatusMenu.h"

#include <map>

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>

#include "App/Capture/CaptureModeMenu.h"
#include "App/Permission/PermissionController.h"
#include "App/Recording/RecordingController.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/AppModel.h"
#include "Core/Base/FilePath.h"
#include "Core/Hotkeys/HotkeyKey.h"
#include "Core/Capture/RememberedArea.h"

namespace pictrove::StatusMenu {

std::optional<QKeySequence> keyEquivalent(const Hotkey& hotkey) {
  const HotkeyKey* key = HotkeyKey::forCode(hotkey.keyCode);
  if (key == nullptr || key->isFunctionKey()) return std::nullopt;
  QString symbol = QString::fromStdString(key->symbol);
  if (symbol.size() != 1) return std::nullopt;
  QString text;
  if (hotkey.modifiers.contains(HotkeyModifiers::control())) text += QStringLiteral("Ctrl+");
  if (hotkey.modifiers.contains(HotkeyModifiers::option())) text += QStringLiteral("Alt+");
  if (hotkey.modifiers.contains(HotkeyModifiers::shift())) text += QStringLiteral("Shift+");
  if (hotkey.modifiers.contains(HotkeyModifiers::command())) text += QStringLiteral("Meta+");
  return QKeySequence(text + symbol.toLower(), QKeySequence::PortableText);
}

QString iconName(const QString& symbol) {
  static const std::map<QString, QString> names{
      {QStringLiteral("rectangle.dashed"), QStringLiteral("select-rectangular")},
      {QStringLiteral("macwindow"), QStringLiteral("window-new")},
      {QStringLiteral("display"), QStringLiteral("video-display")},
      {QStringLiteral("arrow.counterclockwise"), QStringLiteral("view-refresh")},
      {QStringLiteral("clock"), QStringLiteral("document-open-recent")},
      {QStringLiteral("film"), QStringLiteral("video-x-generic")},
      {QStringLiteral("photo"), QStringLiteral("image-x-generic")},
      {QStringLiteral("folder"), QStringLiteral("folder")},
      {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
      {QStringLiteral("gearshape"), QStringLiteral("preferences-system")},
      {QStringLiteral("scroll"), QStringLiteral("go-down")},
      {QStringLiteral("text.viewfinder"), QStringLiteral("edit-find")},
  };
  auto it = names.find(symbol);
  return it == names.end() ? QString() : it->second;
}

QAction* item(QMenu& menu, AppModel& model, const QString& title, const QString& symbol,
              const std::optional<Hotkey>& hotkey, std::function<void(AppModel&)> perform) {
  QAction* action = menu.addAction(title);
  if (!symbol.isEmpty()) {
    QIcon icon = QIcon::fromTheme(iconName(symbol));
    if (!icon.isNull()) action->setIcon(icon);
  }
  if (hotkey)
    if (auto keys = keyEquivalent(*hotkey)) action->setShortcut(*keys);
  // The menu is rebuilt each time it opens, so its items never outlive the model.
  QObject::connect(action, &QAction::triggered, &model, [&model, perform = std::move(perform)] { perform(model); });
  return action;
}

namespace {

std::optional<Hotkey> shortcut(const AppModel& model, HotkeyAction action) {
  const auto& hotkeys = model.preferences().hotkeys;
  auto it = hotkeys.find(action);
  if (it == hotkeys.end()) return std::nullopt;
  return it->second;
}

void fillRecent(QMenu& recent, AppModel& model) {
  std::vector<HistoryEntry> entries = model.history().recent(10);
  if (entries.empty()) {
    recent.addAction(QObject::tr("No captures yet"))->setEnabled(false);
    return;
  }
  for (const HistoryEntry& entry : entries) {
    bool recording = entry.kind == CaptureKind::recording;
    QString title = QString::fromStdString(FilePath::lastComponent(entry.path));
    QAction* action = item(recent, model, title, recording ? "film" : "photo", std::nullopt,
                           [entry, recording](AppModel& m) {
                             // Until the editor exists a screenshot opens like a recording.
                             if (recording || m.editor == nullptr) m.openInDefaultApp(entry);
                             else m.edit(entry);
                           });
    action->setToolTip(QString::fromStdString(entry.path));
  }
}

}  // namespace

void fill(QMenu& menu, AppModel& model) {
  menu.clear();
  const CapturePreferences& settings = model.preferences();
  const ActionPreferences& actions = settings.actions;
  menu.addSeparator();

  if (actions.isOn(ActionID::captureArea))
    item(menu, model, QObject::tr("Capture Area"), "rectangle.dashed", shortcut(model, HotkeyAction::captureArea),
         [](AppModel& m) { m.perform(HotkeyAction::captureArea); });
  if (actions.isOn(ActionID::captureWindow))
    item(menu, model, QObject::tr("Capture Window"), "macwindow", shortcut(model, HotkeyAction::captureWindow),
         [](AppModel& m) { m.perform(HotkeyAction::captureWindow); });
  for (const CaptureModeMenu::Item& mode : CaptureModeMenu::items(settings)) {
    HotkeyAction action = mode.action;
    item(menu, model, QString::fromStdString(mode.title), QString::fromStdString(mode.symbol), mode.hotkey,
         [action](AppModel& m) { m.perform(action); });
  }
  if (actions.isOn(ActionID::captureFullScreen))
    item(menu, model, QObject::tr("Capture Full Screen"), "display", shortcut(model, HotkeyAction::captureFullScreen),
         [](AppModel& m) { m.perform(HotkeyAction::captureFullScreen); });
  if (actions.isOn(ActionID::captureSameArea)) {
    QAction* same = item(menu, model, QObject::tr("Capture Same Area Again"), "arrow.counterclockwise",
                         shortcut(model, HotkeyAction::captureSameArea),
                         [](AppModel& m) { m.perform(HotkeyAction::captureSameArea); });
    if (!RememberedArea::load(model.defaults())) {
      same->setEnabled(false);
      same->setToolTip(QObject::tr("Capture an area first."));
    }
  }
  menu.addSeparator();

  bool recording = model.recorder().isRecording();
  if (recording ? actions.isOn(ActionID::stopRecording) : actions.isOn(ActionID::recordScreen)) {
    item(menu, model, recording ? QObject::tr("Stop Recording") : QObject::tr("Record Screen"),
         recording ? "stop.circle" : "record.circle", shortcut(model, HotkeyAction::recordScreen),
         [](AppModel& m) { m.perform(HotkeyAction::recordScreen); });
    menu.addSeparator();
  }

  QMenu* recent = menu.addMenu(QIcon::fromTheme(iconName("clock")), QObject::tr("Recent Captures"));
  fillRecent(*recent, model);
  if (actions.isOn(ActionID::openCaptureFolder))
    item(menu, model, QObject::tr("Open Capture Folder"), "folder", std::nullopt,
         [](AppModel& m) { m.openCaptureFolder(); });
  menu.addSeparator();

  if (model.permission().access() != ScreenRecordingAccess::granted && actions.isOn(ActionID::permissionHelp))
    item(menu, model, QObject::tr("Screen Recording Permission\u2026"), "exclamationmark.triangle", std::nullopt,
         [](AppModel& m) { m.permission().showGuide(false); });
  QAction* settingsItem = item(menu, model, QObject::tr("Settings\u2026"), "gearshape", std::nullopt,
                               [](AppModel& m) { m.windows().showSettings(SettingsTab::general); });
  settingsItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+,"), QKeySequence::PortableText));
  QAction* quit = menu.addAction(QObject::tr("Quit Pictrove"));
  quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q"), QKeySequence::PortableText));
  QObject::connect(quit, &QAction::triggered, &model, [&model] { model.quit(); }, Qt::QueuedConnection);
}

}  // namespace pictrove::StatusMenu
