#pragma once
#include <memory>

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace pictrove {

class AppModel;
class DesktopNotchScreens;
class NotchHUDController;
class QuickAccessController;

// Starts the application around its model: the tray icon and its menu, the
// global shortcuts and the permission guide; answers a second launch; and
// lets every key grab go when the application quits.
class AppDelegate final : public QObject {
  Q_OBJECT

 public:
  explicit AppDelegate(AppModel& model);
  ~AppDelegate() override;

  void applicationDidFinishLaunching();
  // Another launch while we run: Settings on its General tab.
  void reopen();
  // Nothing is recorded yet, so quitting never has to wait.
  void applicationWillTerminate();

  QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
  QMenu& menu() { return menu_; }
  QuickAccessController* quickAccess() const { return quickAccess_.get(); }
  NotchHUDController* notch() const { return notch_.get(); }

  // The tray icon, drawn once.
  static QIcon menuBarIcon();

 private:
  AppModel& model_;
  QMenu menu_;
  std::unique_ptr<QSystemTrayIcon> statusItem_;
  std::unique_ptr<DesktopNotchScreens> notchScreens_;
  std::unique_ptr<NotchHUDController> notch_;
  std::unique_ptr<QuickAccessController> quickAccess_;
};

}  // namespace pictrove
