#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include "App/Shell/TrayIndicator.h"

namespace pictrove {

class AppModel;
class DesktopNotchScreens;
class NotchHUDController;
class QuickAccessController;
class RecordingTools;
class CaptureAI;
class BeautifyOpener;
class StatusWindow;
class TrayDropTarget;

// Starts the application around its model: the tray icon and its menu, the
// global shortcuts and the permission guide; answers a second launch; and
// lets every key grab go when the application quits.
class AppDelegate final : public QObject {
  Q_OBJECT

 public:
  explicit AppDelegate(AppModel& model);
  ~AppDelegate() override;

  void applicationDidFinishLaunching();
  // Another launch while we run: Settings on its General tab, or, where no
  // tray shows our icon, the window with the tray menu's items.
  void reopen();
  // Quits at once when no recording runs, is being saved or being staged;
  // otherwise after the recording is saved and the stage is down.
  void requestQuit();
  void applicationWillTerminate();

  // The tray icon while recording: the red dot and the clock drawn into it
  // (a tray icon has no title), the pause bars while paused, a click stops.
  // Otherwise the menu, with the saving or compressing state drawn the same
  // way, and a recording problem told once per distinct text.
  void updateIndicator();
  void updateElapsed();
  void stopRecording();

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
  std::unique_ptr<RecordingTools> recordingTools_;
  // Quick Access holds it, so it goes after the cards.
  std::unique_ptr<BeautifyOpener> beautifyOpener_;
  std::unique_ptr<CaptureAI> captureAI_;
  std::unique_ptr<QuickAccessController> quickAccess_;
  std::unique_ptr<StatusWindow> statusWindow_;
  std::unique_ptr<TrayDropTarget> trayDrops_;
  void showIndicator(const std::optional<TrayIndicator::State>& state);

  QTimer elapsedTimer_;
  // What the tray icon shows now; none for the plain icon.
  std::optional<TrayIndicator::State> indicator_;
  qint64 shownIcon_ = 0;
  std::optional<std::string> shownRecordingError_;
  bool wasRecording_ = false;
  bool quitting_ = false;
};

}  // namespace pictrove
