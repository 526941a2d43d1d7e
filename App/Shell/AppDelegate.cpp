#include "App/Shell/AppDelegate.h"
#include "App/Shortcuts/DesktopShortcutService.h"
#include "App/Beautify/BeautifyService.h"

#include "App/Recording/RecordingService.h"
#include "App/SendToAgent/EditorAgentControls.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Sync/SyncService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "App/Agents/AgentController.h"
#include "App/Notch/DesktopNotchScreens.h"
#include "App/Beautify/BeautifyEntries.h"
#include "App/Editor/EditorWindows.h"
#include "App/AI/EditorAIControls.h"
#include "App/AI/QuickAccessAI.h"
#include "App/QuickAccess/QuickAccessServices.h"
#include "App/Notch/NotchHUDController.h"
#include "App/OpenImages/TrayDropTarget.h"
#include "App/Palette/ActionRunner.h"
#include "App/Palette/CommandPalette.h"
#include "App/Pin/Pins.h"
#include "App/Shortcuts/ShortcutSheetController.h"
#include "App/Permission/PermissionController.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/Recording/RecordingCardTools.h"
#include "App/Recording/RecordingController.h"
#include "App/Recording/RecordingStage.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/AppUpdater.h"
#include "App/Shell/FileManager.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/Alerts.h"
#include "App/Shell/StatusMenu.h"
#include "App/Shell/StatusWindow.h"
#include "App/Shell/TrayIndicator.h"
#include "App/Shell/WhatsNewWindow.h"
#include "Core/Base/Rounding.h"
#include "Core/Recording/ElapsedTime.h"

namespace pictrove {

AppDelegate::AppDelegate(AppModel& model) : model_(model) {
  elapsedTimer_.setInterval(500);
  connect(&elapsedTimer_, &QTimer::timeout, this, [this] { updateElapsed(); });
}

AppDelegate::~AppDelegate() {
  if (model_.palette().quickAccess == quickAccess_.get()) {
    model_.palette().close();
    model_.palette().quickAccess = nullptr;
    model_.palette().notch = nullptr;
  }
  // Cards go first: their files may be the clipboard's.
  if (quickAccess_ && model_.quickAccess == quickAccess_.get()) model_.quickAccess = nullptr;
  quickAccess_.reset();
  notch_.reset();
}

namespace {

// An icon drawn at the tray's usual sizes; `draw` paints on a 16-unit grid
// scaled by its second argument.
QIcon drawnIcon(const std::function<void(QPainter&, double)>& draw) {
  QIcon made;
  for (int side : {16, 22, 24, 32, 48, 64}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, side / 16.0);
    made.addPixmap(pixmap);
  }
  return made;
}

// The icon while image files are dragged over it: the same viewfinder on a
// plate of the accent colour.
QIcon dropIcon() {
  static const QIcon icon = drawnIcon([](QPainter& painter, double s) {
    QColor plate = MakerPalette::accent.resolved(true);
    plate.setAlphaF(0.35);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate);
    painter.drawRoundedRect(QRectF(0.5 * s, 0.5 * s, 15 * s, 15 * s), 3 * s, 3 * s);
    AppDelegate::menuBarIcon().paint(&painter, QRect(0, 0, int(16 * s), int(16 * s)));
  });
  return icon;
}

}  // namespace

QIcon AppDelegate::menuBarIcon() {
  static const QIcon icon = drawnIcon([](QPainter& painter, double s) {
    // A viewfinder: four corners around a dot.
    QPen pen(MakerPalette::accent.resolved(true), 1.6 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath corners;
    const double a = 2.5 * s, b = 13.5 * s, l = 3.5 * s;
    corners.moveTo(a, a + l); corners.lineTo(a, a); corners.lineTo(a + l, a);
    corners.moveTo(b - l, a); corners.lineTo(b, a); corners.lineTo(b, a + l);
    corners.moveTo(b, b - l); corners.lineTo(b, b); corners.lineTo(b - l, b);
    corners.moveTo(a + l, b); corners.lineTo(a, b); corners.lineTo(a, b - l);
    painter.drawPath(corners);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MakerPalette::accent.resolved(true));
    painter.drawEllipse(QPointF(8 * s, 8 * s), 2.2 * s, 2.2 * s);
  });
  return icon;
}

void AppDelegate::applicationDidFinishLaunching() {
  // What a killed run left behind goes to "Unsaved Recordings" first.
  model_.recording().recorder().recoverLeftovers();
  statusItem_ = std::make_unique<QSystemTrayIcon>(menuBarIcon());
  statusItem_->setToolTip(QStringLiteral("Pictrove"));
  connect(&menu_, &QMenu::aboutToShow, this, [this] {
    model_.permission().refresh();
    StatusMenu::fill(menu_, model_);
  });
  StatusMenu::fill(menu_, model_);
  statusItem_->setContextMenu(&menu_);
  // A left click opens the same menu.
  connect(statusItem_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger) return;
    if (model_.recording().recorder().isRecording()) stopRecording();
    else menu_.popup(QCursor::pos());
  });
  statusItem_->show();
  // Image files dropped on the icon open, where the icon is a window of ours.
  trayDrops_ = std::make_unique<TrayDropTarget>(model_.openImages(), [this](bool on) { model_.trayTakesDrops = on; });
  trayDrops_->highlight = [this](bool on) {
    if (on) statusItem_->setIcon(dropIcon());
    else statusItem_->setIcon(indicator_ ? TrayIndicator::icon(*indicator_) : menuBarIcon());
    shownIcon_ = statusItem_->icon().cacheKey();
  };
  trayDrops_->install();

  HotkeyCenter& hotkeys = model_.hotkeys();
  hotkeys.install();
  hotkeys.onAction = [this](HotkeyAction action) { model_.perform(action); };
  hotkeys.onCommand = [this](const ActionID& id) { model_.palette().hotkeyPressed(id); };
  model_.registerHotkeys();
  model_.onHotkeysChanged = [this] { model_.registerHotkeys(); };
  model_.hotkeyBackend().setAvailabilityHandler([this] { model_.registerHotkeys(); });
  // Shortcuts changed while we weren't running: the desktop's bindings of ours follow.
  model_.desktopShortcuts().followDesktopShortcuts();
  model_.sync().start();

  auto desktop = QuickAccessController::Desktop::system(
      model_.screen(), [this](const std::filesystem::path& file) { FileManager::reveal(model_, file); });
  notchScreens_ = std::make_unique<DesktopNotchScreens>(model_.screen(), desktop.visibleFrame);
  notch_ = std::make_unique<NotchHUDController>(
      NotchHUDController::Uses{model_.screen(), model_.state(), model_.historyService(), model_.paths(),
                               model_.alerts(), model_.capture()},
      NotchHUDController::Hooks{[this] { return model_.editor; }}, *notchScreens_);
  notch_->recorder = &model_.recording().recorder();
  notch_->showHistory = [this] { model_.showHistory(); };
  notch_->start();
  model_.shortcutSheet().start();
  connect(&model_.recording().recorder(), &RecordingController::changed, this, [this] { updateIndicator(); });
  model_.onQuit = [this] { requestQuit(); };
  quickAccess_ = std::make_unique<QuickAccessController>(
      QuickAccessController::Uses{model_.state(), model_.screen(), model_.capture()},
      QuickAccessController::Hooks{[this] { return model_.editor; }}, std::move(desktop));
  quickAccess_->services.notch = notch_.get();
  quickAccess_->services.showHistory = [this] { model_.showHistory(); };
  quickAccess_->services.agents = &model_.sendToAgent();
  captureAI_ = std::make_unique<QuickAccessAI>(
      model_.state(), QuickAccessAI::Hooks{[this]() -> AIController& { return model_.ai(); },
                                           [this](const ActionID& id, const PaletteTarget& target) {
                                             model_.actions().run(id, std::nullopt, target);
                                           }});
  quickAccess_->services.ai = captureAI_.get();
  recordingTools_ = std::make_unique<RecordingCardTools>(model_.recording());
  quickAccess_->services.recordings = recordingTools_.get();
  model_.quickAccess = quickAccess_.get();
  CommandPalette& palette = model_.palette();
  palette.quickAccess = quickAccess_.get();
  palette.notch = notch_.get();
  quickAccess_->services.hoverChanged = [this](bool any) {
    model_.palette().hoverChanged(ActionSurface::quickAccess, any);
  };
  notch_->hoverChanged = [this](bool hovered) { model_.palette().hoverChanged(ActionSurface::notchTray, hovered); };
  quickAccess_->services.pins = &model_.pins();
  if (auto* editors = dynamic_cast<EditorWindows*>(model_.editor)) {
    editors->hooks.pin = [this](const QImage& image, double scale, const std::string& title) {
      model_.pins().pin(image, scale, title);
    };
    editors->hooks.commandPalette = [this](EditorWindowController& editor) {
      model_.palette().show(CommandPalette::Target::inEditor(editor));
    };
    editors->hooks.agentControls = [](EditorSession& session) { return new EditorAgentControls(session); };
    editors->hooks.aiControls = [](EditorSession& session) { return new EditorAIControls(session); };
  }
  if (auto* editors = dynamic_cast<EditorWindows*>(model_.editor))
    editors->hooks.beautifyButton = [this](EditorSession& session) {
      return BeautifyEntries::editorButton(session, model_.beautify());
    };
  beautifyOpener_ = BeautifyEntries::opener(model_.beautify());
  quickAccess_->services.beautify = beautifyOpener_.get();
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, quickAccess_.get(),
          [this] { quickAccess_->clipboardChanged(); });
  // Once the start is over, not inside the first capture.
  QTimer::singleShot(std::chrono::seconds(1), quickAccess_.get(), [this] { quickAccess_->prepareWindow(); });

  model_.agents().start(statusItem_.get());
  model_.updates().start();

  model_.permission().showLaunchGuideIfNeeded();
  model_.whatsNew().showAfterUpdateIfNeeded();
}

void AppDelegate::reopen() {
  // Without a tray to hold the menu, launching Pictrove again is the way to it.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    if (!statusWindow_) statusWindow_ = std::make_unique<StatusWindow>(model_);
    statusWindow_->present();
    return;
  }
  model_.windows().showSettings(SettingsTab::general);
}

void AppDelegate::requestQuit() {
  RecordingController& recorder = model_.recording().recorder();
  RecordingStage& stage = model_.recording().stage();
  if (!recorder.isRecording() && !recorder.isProcessing() && stage.isIdle()) {
    QCoreApplication::quit();
    return;
  }
  if (quitting_) return;
  quitting_ = true;
  recorder.finishBeforeQuit([this] {
    model_.recording().stage().tearDownBeforeQuit([] { QCoreApplication::quit(); });
  });
}

void AppDelegate::updateIndicator() {
  if (!statusItem_) return;
  RecordingController& recorder = model_.recording().recorder();
  if (recorder.isRecording()) {
    // Each recording's failure is told, even when it reads like the last one's.
    if (!wasRecording_) shownRecordingError_.reset();
    wasRecording_ = true;
    statusItem_->setContextMenu(nullptr);
    updateElapsed();
    if (!elapsedTimer_.isActive()) elapsedTimer_.start();
    return;
  }
  wasRecording_ = false;
  elapsedTimer_.stop();
  statusItem_->setContextMenu(&menu_);
  QString tip = QStringLiteral("Pictrove");
  std::optional<TrayIndicator::State> shown;
  if (recorder.isCompressing()) {
    double progress = recorder.progress().value_or(0);
    QString percent = tr("%1%").arg(Rounding::roundedInt(progress * 100));
    tip = tr("Compressing\u2026 %1").arg(percent);
    shown = TrayIndicator::State{TrayIndicator::Kind::compressing, percent, progress};
  } else if (recorder.isProcessing()) {
    tip = tr("Saving\u2026");
    shown = TrayIndicator::State{TrayIndicator::Kind::saving, QStringLiteral("\u2026")};
  }
  showIndicator(shown);
  statusItem_->setToolTip(tip);
  if (recorder.isProcessing() || !recorder.lastError() || recorder.lastError() == shownRecordingError_) return;
  shownRecordingError_ = recorder.lastError();
  model_.alerts().show(tr("About your recording").toStdString(), *recorder.lastError());
}

void AppDelegate::updateElapsed() {
  RecordingController& recorder = model_.recording().recorder();
  if (!statusItem_ || !recorder.clock()) return;
  QString time = QString::fromStdString(ElapsedTime::format(recorder.elapsed(model_.now())));
  bool paused = recorder.isPaused();
  showIndicator(TrayIndicator::State{paused ? TrayIndicator::Kind::paused : TrayIndicator::Kind::recording, time});
  statusItem_->setToolTip(tr("Stop recording") + QStringLiteral(" \u2014 ") + (paused ? tr("Paused %1").arg(time) : time));
}

void AppDelegate::showIndicator(const std::optional<TrayIndicator::State>& state) {
  // Redrawn only when it changes, so the tray doesn't flicker twice a second.
  if (state == indicator_ && shownIcon_ == statusItem_->icon().cacheKey()) return;
  indicator_ = state;
  statusItem_->setIcon(state ? TrayIndicator::icon(*state) : menuBarIcon());
  shownIcon_ = statusItem_->icon().cacheKey();
}

void AppDelegate::stopRecording() {
  if (model_.recording().recorder().isRecording()) model_.recording().recorder().stop();
}

void AppDelegate::applicationWillTerminate() {
  model_.onHotkeysChanged = nullptr;
  model_.hotkeyBackend().setAvailabilityHandler(nullptr);
  model_.hotkeys().releaseAll();
  if (statusItem_) statusItem_->hide();
}

}  // namespace pictrove
