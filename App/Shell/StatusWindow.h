#pragma once
// Where no tray shows Pictrove's icon (GNOME without an extension that hosts
// tray icons): the tray menu's items in a small window, which launching
// Pictrove again opens. Filled afresh each time, as the menu is, and while a
// recording runs it shows what the tray's indicator does: the time recorded,
// Pause or Resume, and Stop, kept up to date, and that it is in the recording.
#include <functional>
#include <utility>

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "App/Shell/StatusMenu.h"
#include "Core/Base/Date.h"

namespace pictrove {

class StatusWindow final : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* title = "Pictrove";

  // `menu`: what the tray menu shows and runs; `now`, the recording's clock;
  // `passFocusOn`, told of the person's click on an item while this window is
  // still up, so that a window the item opens comes to the front once this
  // one has gone.
  StatusWindow(StatusMenu::Uses menu, std::function<Date()> now,
               std::function<void(QWindow&)> passFocusOn = nullptr);
  ~StatusWindow() override;

  void present();
  // The menu the window shows, as last filled.
  const QMenu& menu() const { return menu_; }

 private:
  void rebuild();
  void addRecordingControls();
  void updateElapsed();

  StatusMenu::Uses uses_;
  std::function<Date()> now_;
  std::function<void(QWindow&)> passFocusOn_;
  QMenu menu_;
  QPointer<QLabel> elapsed_;
  QTimer clock_;
  // Whether it showed a recording, and a paused one, when last filled.
  std::pair<bool, bool> shownRecording_{false, false};
};

}  // namespace pictrove
