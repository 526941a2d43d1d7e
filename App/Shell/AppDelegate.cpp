#include "App/Shell/AppDelegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "App/Agents/AgentController.h"
#include "App/Permission/PermissionController.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/StatusMenu.h"

namespace pictrove {

AppDelegate::AppDelegate(AppModel& model) : model_(model) {}

AppDelegate::~AppDelegate() = default;

QIcon AppDelegate::menuBarIcon() {
  static const QIcon icon = [] {
    QIcon made;
    for (int side : {16, 22, 24, 32, 48, 64}) {
      QPixmap pixmap(side, side);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      painter.setRenderHint(QPainter::Antialiasing);
      double s = side / 16.0;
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
      made.addPixmap(pixmap);
    }
    return made;
  }();
  return icon;
}

void AppDelegate::applicationDidFinishLaunching() {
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
    if (reason == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
  });
  statusItem_->show();

  HotkeyCenter& hotkeys = model_.hotkeys();
  hotkeys.install();
  hotkeys.onAction = [this](HotkeyAction action) { model_.perform(action); };
  // Action shortcuts go to the command palette, which comes later.
  hotkeys.onCommand = [](const ActionID&) {};
  model_.registerHotkeys();
  model_.onHotkeysChanged = [this] { model_.registerHotkeys(); };

  model_.agents().start(statusItem_.get());
  model_.permission().showLaunchGuideIfNeeded();
}

void AppDelegate::reopen() { model_.windows().showSettings(SettingsTab::general); }

void AppDelegate::applicationWillTerminate() {
  model_.onHotkeysChanged = nullptr;
  model_.hotkeys().releaseAll();
  if (statusItem_) statusItem_->hide();
}

}  // namespace pictrove
