#include "App/Shell/AppDelegate.h"

#include "App/Shortcuts/DesktopShortcutService.h"
#include "App/Beautify/BeautifyService.h"
#include "App/Capture/CaptureService.h"

#include "App/Recording/RecordingService.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Sync/SyncService.h"
#include "Platform/DesktopNotifications.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>

#include "App/Agents/AgentController.h"
#include "App/Notch/DesktopNotchScreens.h"
#include "App/Beautify/BeautifyEntries.h"
#include "App/Capture/GrabbedShortcuts.h"
#include "App/Capture/HotkeyCenter.h"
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
#include "App/Recording/RecordingNotice.h"
#include "App/Recording/RecordingStage.h"
#include "App/Shell/AppUpdater.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/Alerts.h"
#include "App/Shell/DesktopService.h"
#include "App/Shell/ClipboardContents.h"
#include "App/Shell/StatusMenu.h"
#include "App/Shell/StatusWindow.h"
#include "App/Shell/TrayIndicator.h"
#include "App/Shell/WhatsNewWindow.h"
#include "Core/Base/Rounding.h"
#include "Core/Recording/ElapsedTime.h"
#include "Platform/DesktopBackend.h"
#include "App/History/HistoryService.h"
#include "Platform/Linux/Tray/TrayMenuOnClick.h"
#include "Platform/Linux/Tray/TrayPanel.h"
#include "Platform/OwnWindows.h"

namespace pictrove {

AppDelegate::AppDelegate(Uses uses, Hooks hooks) : uses_(std::move(uses)), hooks_(std::move(hooks)) {
  // Dark unless the desktop says its panel is light.
  darkPanel_ = TrayPanel::dark(uses_.session.abilities().plasma()).value_or(true);
  elapsedTimer_.setInterval(500);
  connect(&elapsedTimer_, &QTimer::timeout, this, [this] { updateElapsed(); });
  quitWatch_.setSingleShot(true);
  quitWatch_.setInterval(quitWaitLimit);
  connect(&quitWatch_, &QTimer::timeout, this, [this] { endNow(); });
}

AppDelegate::~AppDelegate() {
  // Cards go first: their files may be the clipboard's.
  if (quickAccess_) cardsGo();
  quickAccess_.reset();
  notch_.reset();
  uses_.desktop.toast().useDesktopNotices(nullptr, nullptr);
  if (DesktopNotifications* server = notifications()) server->quietWhile = nullptr;
}

void AppDelegate::cardsGo() {
  uses_.palette.close();
  uses_.windows.quickAccess = nullptr;
  uses_.windows.cards = nullptr;
  uses_.windows.notch = nullptr;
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
QIcon dropIcon(bool darkPanel) {
  auto make = [](bool dark) {
    return drawnIcon([dark](QPainter& painter, double s) {
      QColor plate = MakerPalette::accent.resolved(true);
      plate.setAlphaF(0.35);
      painter.setPen(Qt::NoPen);
      painter.setBrush(plate);
      painter.drawRoundedRect(QRectF(0.5 * s, 0.5 * s, 15 * s, 15 * s), 3 * s, 3 * s);
      AppDelegate::menuBarIcon(dark).paint(&painter, QRect(0, 0, int(16 * s), int(16 * s)));
    });
  };
  static const QIcon icons[] = {make(false), make(true)};
  return icons[darkPanel ? 1 : 0];
}

}  // namespace

QIcon AppDelegate::menuBarIcon(bool darkPanel) {
  // Drawn for the panel it sits on.
  auto make = [](bool dark) {
    return drawnIcon([dark](QPainter& painter, double s) {
      // A viewfinder: four corners around a dot.
      QPen pen(MakerPalette::accent.resolved(dark), 1.6 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      painter.setPen(pen);
      QPainterPath corners;
      const double a = 2.5 * s, b = 13.5 * s, l = 3.5 * s;
      corners.moveTo(a, a + l); corners.lineTo(a, a); corners.lineTo(a + l, a);
      corners.moveTo(b - l, a); corners.lineTo(b, a); corners.lineTo(b, a + l);
      corners.moveTo(b, b - l); corners.lineTo(b, b); corners.lineTo(b - l, b);
      corners.moveTo(a + l, b); corners.lineTo(a, b); corners.lineTo(a, b - l);
      painter.drawPath(corners);
      painter.setPen(Qt::NoPen);
      painter.setBrush(MakerPalette::accent.resolved(dark));
      painter.drawEllipse(QPointF(8 * s, 8 * s), 2.2 * s, 2.2 * s);
    });
  };
  static const QIcon icons[] = {make(false), make(true)};
  return icons[darkPanel ? 1 : 0];
}

void AppDelegate::applicationDidFinishLaunching() {
  // What a killed run, or a quit a stalled disk held, left behind goes to
  // "Unsaved Recordings" first, and the person is told.
  uses_.recording.recorder().recoverLeftovers(
      [self = QPointer<AppDelegate>(this)](std::vector<std::filesystem::path> kept) {
        if (self) self->tellLeftovers(kept);
      });
  // And what it couldn't get into the save folder goes there now.
  uses_.capture.placeLeftScreenshots();
  // Edits a signal's quit ended unsaved open again, and the person is told.
  if (hooks_.reopenKeptEdits)
    hooks_.reopenKeptEdits([self = QPointer<AppDelegate>(this)](const std::vector<std::string>& names) {
      if (self) self->tellKeptEdits(names);
    });
  if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
  statusItem_ = std::make_unique<QSystemTrayIcon>(menuBarIcon(darkPanel_));
  statusItem_->setToolTip(QStringLiteral("Pictrove"));
  connect(&menu_, &QMenu::aboutToShow, this, [this] {
    uses_.permission.refresh();
    StatusMenu::refill(menu_, uses_.menu);
  });
  StatusMenu::fill(menu_, uses_.menu, StatusMenu::Clipboard::readWhenOpened);
  statusItem_->setContextMenu(&menu_);
  // A left click opens the same menu.
  connect(statusItem_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger) return;
    if (uses_.recording.recorder().isRecording()) stopRecording();
    else if (!trayClick_) menu_.popup(QCursor::pos());
  });
  statusItem_->show();
  // A StatusNotifierItem host on Wayland opens the menu at the icon on a left
  // click; a menu of ours would find no place there.
  if (QGuiApplication::platformName() == QLatin1String("wayland")) trayClick_ = TrayMenuOnClick::install();
  if (trayClick_) {
    // The host shows the menu at the size it has when asked: it is made
    // current before then, not while it opens.
    trayClick_->beforeOpening = [this] { StatusMenu::refill(menu_, uses_.menu); };
    connect(&uses_.history, &HistoryService::historyChanged, this, [this] { StatusMenu::refill(menu_, uses_.menu); },
            Qt::QueuedConnection);
  }
  // Image files dropped on the icon open, where the icon is a window of ours.
  trayDrops_ = std::make_unique<TrayDropTarget>(
      uses_.openImages, uses_.session.dropReader(),
      [&windows = uses_.windows](bool takes) { windows.trayTakesDrops = takes; });
  trayDrops_->highlight = [this](bool on) {
    if (on) statusItem_->setIcon(dropIcon(darkPanel_));
    else statusItem_->setIcon(indicator_ ? TrayIndicator::icon(*indicator_) : menuBarIcon(darkPanel_));
    shownIcon_ = statusItem_->icon().cacheKey();
  };
  trayDrops_->install();

  HotkeyCenter& hotkeys = uses_.hotkeys;
  hotkeys.install();
  hotkeys.onAction = [this](HotkeyAction action) { hooks_.perform(action); };
  hotkeys.onCommand = [this](const ActionID& id) { uses_.palette.hotkeyPressed(id); };
  grabbedShortcuts_ = std::make_unique<GrabbedShortcuts>(uses_.state, hotkeys, uses_.hotkeyBackend,
                                                         [this](HotkeyAction action) { hooks_.perform(action); });
  grabbedShortcuts_->install();
  hooks_.registerHotkeys();
  hooks_.followShortcutSettings(true);
  uses_.hotkeyBackend.setAvailabilityHandler([this] {
    hooks_.registerHotkeys();
    uses_.permission.shortcutsChanged();
  });
  // Shortcuts changed while we weren't running: the desktop's bindings of ours follow.
  uses_.desktopShortcuts.followDesktopShortcuts();
  uses_.sync.start();

  auto reveal = [&desktop = uses_.desktop](const std::filesystem::path& file) { desktop.reveal(file); };
  auto desktop = QuickAccessController::Desktop::system(uses_.screen, reveal, uses_.openImages.clipboard);
  desktop.way = [this] { return cardWay(); };
  desktop.notifications = notifications();
  desktop.keepInPlace = [&windows = uses_.ownWindows](QWindow& window, const QRect& frame, ScreenCorner corner) {
    return windows.keepInPlace(window, frame, corner);
  };
  notchScreens_ = std::make_unique<DesktopNotchScreens>(uses_.screen, desktop.visibleFrame);
  notch_ = std::make_unique<NotchHUDController>(
      NotchHUDController::Uses{uses_.screen, uses_.state, uses_.history, uses_.paths, uses_.alerts,
                               uses_.desktop.toast(), uses_.capture, uses_.recording, uses_.windows,
                               uses_.session.dropReader()},
      *notchScreens_);
  notch_->recorder = &uses_.recording.recorder();
  notch_->showHistory = hooks_.showHistory;
  notch_->reveal = reveal;
  notch_->start();
  uses_.shortcutSheet.start();
  connect(&uses_.recording.recorder(), &RecordingController::changed, this, [this] { updateIndicator(); });
  // Where the cards are the desktop's notifications, so are the short notices
  // that come while no window of ours has the focus.
  // A desktop that keeps only the cards where we ask places the notices itself.
  uses_.desktop.toast().useDesktopNotices(notifications(), [this] {
    const CardWay way = cardWay();
    if (way == CardWay::corner && !uses_.ownWindows.placesWindows()) return QGuiApplication::focusWindow() != nullptr;
    return way != CardWay::notification || QGuiApplication::focusWindow() != nullptr;
  });
  // Nothing of ours shows over the screen being recorded unless asked for.
  if (DesktopNotifications* server = notifications())
    server->quietWhile = [&recorder = uses_.recording.recorder()] { return recorder.isRecording(); };
  // Without a tray, the one control a recording has outside the recording.
  if (DesktopNotifications* server = notifications(); server != nullptr && !QSystemTrayIcon::isSystemTrayAvailable())
    recordingNotice_ = std::make_unique<RecordingNotice>(uses_.recording.recorder(), *server, uses_.now);
  quickAccess_ = std::make_unique<QuickAccessController>(uses_.cards, std::move(desktop));
  quickAccess_->services.notch = notch_.get();
  quickAccess_->services.showHistory = hooks_.showHistory;
  quickAccess_->services.compress = [this](const CaptureItem& item) { uses_.actions.compressToSize().ask(item); };
  quickAccess_->services.agents = &uses_.sendToAgent;
  captureAI_ = std::make_unique<QuickAccessAI>(
      uses_.state, uses_.ai, QuickAccessAI::Hooks{[this](const ActionID& id, const PaletteTarget& target) {
                                          uses_.actions.run(id, std::nullopt, target);
                                        }});
  quickAccess_->services.ai = captureAI_.get();
  recordingTools_ = std::make_unique<RecordingCardTools>(uses_.recording);
  quickAccess_->services.recordings = recordingTools_.get();
  uses_.windows.quickAccess = quickAccess_.get();
  uses_.windows.cards = quickAccess_.get();
  uses_.windows.notch = notch_.get();
  quickAccess_->services.hoverChanged = [this](bool any) {
    uses_.palette.hoverChanged(ActionSurface::quickAccess, any);
  };
  notch_->hoverChanged = [this](bool hovered) { uses_.palette.hoverChanged(ActionSurface::notchTray, hovered); };
  quickAccess_->services.pins = &uses_.pins;
  beautifyOpener_ = BeautifyEntries::opener(uses_.beautify);
  quickAccess_->services.beautify = beautifyOpener_.get();
  if (ClipboardContents* clipboard = uses_.openImages.clipboard) {
    connect(clipboard, &ClipboardContents::knownChanged, quickAccess_.get(), [this] { quickAccess_->clipboardChanged(); });
    // The menu shows what the clipboard was found to offer; not while it is
    // open, which would change its size under the pointer.
    connect(clipboard, &ClipboardContents::knownChanged, this, [this] {
      if (!menu_.isVisible()) StatusMenu::refill(menu_, uses_.menu);
    });
  }
  // Once the start is over, not inside the first capture.
  QTimer::singleShot(std::chrono::seconds(1), quickAccess_.get(), [this] { quickAccess_->prepareWindow(); });

  uses_.agents.start(statusItem_.get());
  uses_.updates.start();

  // Without a tray nothing else shows that Pictrove started, nor where to
  // find it: the notice says so, unless the welcome is about to show.
  if (!QSystemTrayIcon::isSystemTrayAvailable() && uses_.state.preferences().hasCompletedOnboarding) {
    // The desktop's own notification where there is one: no window of ours
    // has the focus at a start, and a click on it opens the menu's window.
    if (DesktopNotifications* server = notifications()) {
      DesktopNotice notice;
      notice.title = "Pictrove";
      notice.body = noTrayNotice().toStdString();
      notice.actions.push_back({"default", ""});
      QPointer<AppDelegate> self(this);
      notice.chosen = [self](const std::string&, const std::string&) {
        if (self) self->reopen();
      };
      // Gone after a while, as the notice would be: a banner that stayed
      // would hold back the next, a capture's card.
      const std::uint32_t shown = server->show(std::move(notice));
      QTimer::singleShot(std::chrono::milliseconds(int(noTrayNoticeSeconds * 1000)), this,
                         [server, shown] { server->close(shown); });
    } else {
      uses_.desktop.toast().show(noTrayNotice(), QStringLiteral("macwindow"), noTrayNoticeSeconds);
    }
  }
  // A window's first show holds the event loop for tens of milliseconds: each
  // comes in a turn of its own, once the menus above are in place, so that
  // input and the tray are answered in between.
  QTimer::singleShot(launchWindowGap, this, [this] {
    uses_.permission.showLaunchGuideIfNeeded();
    QTimer::singleShot(launchWindowGap, this, [this] { uses_.whatsNew.showAfterUpdateIfNeeded(); });
  });
}

QString AppDelegate::noTrayNotice() {
  return tr("Pictrove is running. This desktop shows no tray icons, so its menu opens when you open Pictrove "
            "again from your applications.");
}

CardWay AppDelegate::cardWay() const { return uses_.session.abilities().cardWay(); }

DesktopNotifications* AppDelegate::notifications() const {
  return uses_.session.notifications();
}

void AppDelegate::reopen() {
  // Without a tray to hold the menu, launching Pictrove again is the way to it.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    if (!statusWindow_)
      statusWindow_ = std::make_unique<StatusWindow>(
          uses_.menu, uses_.now, [&windows = uses_.ownWindows](QWindow& from) { windows.passFocusOn(from); });
    statusWindow_->present();
    return;
  }
  hooks_.showSettings(SettingsTab::general);
}

void AppDelegate::requestQuit() {
  if (quitting_) return;
  quitting_ = true;
  if (!hooks_.closeEditors) return finishThenQuit();
  QPointer<AppDelegate> self(this);
  hooks_.closeEditors([self](bool allClosed) {
    if (!self || self->ended_) return;
    // Answered: what the editors held is saved, let go or still open.
    if (std::exchange(self->editsKept_, false) && self->hooks_.forgetKeptEdits) self->hooks_.forgetKeptEdits();
    // Kept open: nothing ends, the tray and the windows stay.
    if (!allClosed) {
      self->quitting_ = false;
      return;
    }
    self->finishThenQuit();
  });
}

void AppDelegate::quitOnSignal() {
  if (!editsKept_ && hooks_.keepEdits) {
    hooks_.keepEdits();
    editsKept_ = true;
  }
  if (quitting_) endNow();
  else requestQuit();
}

void AppDelegate::finishThenQuit() {
  RecordingController& recorder = uses_.recording.recorder();
  RecordingStage& stage = uses_.recording.stage();
  if (!recorder.isRecording() && !recorder.isProcessing() && stage.isIdle()) return endNow();
  // The wait starts again with every step of the saving (a compression's
  // progress among them): only a save that stands still ends it.
  connect(&recorder, &RecordingController::changed, &quitWatch_, qOverload<>(&QTimer::start), Qt::UniqueConnection);
  quitWatch_.start();
  recorder.finishBeforeQuit([this] {
    uses_.recording.stage().tearDownBeforeQuit([this] { endNow(); });
  });
}

void AppDelegate::endNow() {
  if (std::exchange(ended_, true)) return;
  // Not quit(): a window that refuses to close can't cancel this.
  QCoreApplication::exit(0);
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit) return false;
  requestQuit();
  return true;
}

void AppDelegate::tellLeftovers(const std::vector<std::filesystem::path>& kept) {
  if (kept.empty()) return;
  const std::string where = uses_.paths.unsavedRecordingsFolder().string();
  std::string sentence =
      kept.size() == 1
          ? tr("Pictrove ended before a recording was saved. It's kept in %1.")
                .arg(QString::fromStdString(kept.front().string()))
                .toStdString()
          : tr("Pictrove ended before %1 recordings were saved. They're kept in %2.")
                .arg(kept.size())
                .arg(QString::fromStdString(where))
                .toStdString();
  uses_.alerts.show(tr("About your recording").toStdString(), sentence);
}

void AppDelegate::tellKeptEdits(const std::vector<std::string>& names) {
  if (names.empty()) return;
  const std::string sentence =
      names.size() == 1
          ? tr("Pictrove ended before your edit of %1 was saved. It's open in the editor again, not saved yet.")
                .arg(QString::fromStdString(names.front()))
                .toStdString()
          : tr("Pictrove ended before %1 edits were saved. They're open in the editor again, not saved yet.")
                .arg(names.size())
                .toStdString();
  uses_.alerts.show(tr("About your edits").toStdString(), sentence);
}

void AppDelegate::updateIndicator() {
  if (!statusItem_) return;
  RecordingController& recorder = uses_.recording.recorder();
  if (recorder.isRecording()) {
    // Each recording's failure is told, even when it reads like the last one's.
    if (!wasRecording_) shownRecordingError_.reset();
    wasRecording_ = true;
    statusItem_->setContextMenu(nullptr);
    // A left click stops it, on a tray that opens the menu itself too.
    if (trayClick_) trayClick_->setOpensMenu(false);
    updateElapsed();
    if (!elapsedTimer_.isActive()) elapsedTimer_.start();
    return;
  }
  wasRecording_ = false;
  elapsedTimer_.stop();
  statusItem_->setContextMenu(&menu_);
  if (trayClick_) trayClick_->setOpensMenu(true);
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
  uses_.alerts.show(tr("About your recording").toStdString(), *recorder.lastError());
}

void AppDelegate::updateElapsed() {
  RecordingController& recorder = uses_.recording.recorder();
  if (!statusItem_ || !recorder.clock()) return;
  QString time = QString::fromStdString(ElapsedTime::format(recorder.elapsed(uses_.now())));
  bool paused = recorder.isPaused();
  showIndicator(TrayIndicator::State{paused ? TrayIndicator::Kind::paused : TrayIndicator::Kind::recording, time});
  statusItem_->setToolTip(tr("Stop recording") + QStringLiteral(" \u2014 ") + (paused ? tr("Paused %1").arg(time) : time));
}

void AppDelegate::showIndicator(const std::optional<TrayIndicator::State>& state) {
  // Redrawn only when it changes, so the tray doesn't flicker twice a second.
  if (state == indicator_ && shownIcon_ == statusItem_->icon().cacheKey()) return;
  indicator_ = state;
  statusItem_->setIcon(state ? TrayIndicator::icon(*state) : menuBarIcon(darkPanel_));
  shownIcon_ = statusItem_->icon().cacheKey();
}

void AppDelegate::stopRecording() {
  if (uses_.recording.recorder().isRecording()) uses_.recording.recorder().stop();
}

void AppDelegate::applicationWillTerminate() {
  hooks_.followShortcutSettings(false);
  uses_.hotkeyBackend.setAvailabilityHandler(nullptr);
  uses_.hotkeys.releaseAll();
  if (statusItem_) statusItem_->hide();
}

}  // namespace pictrove
