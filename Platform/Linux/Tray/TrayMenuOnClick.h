#pragma once
// A left click on the tray icon opening its menu at the icon, where the tray
// is a StatusNotifierItem host (KDE Plasma and others on Wayland). Qt's item
// asks the host to send Activate on a left click, and a menu Qt opens then
// has no place to go on Wayland: the pointer's position is unknown there, so
// it lands as a window in the middle of the screen. Our item tells the host
// that it is a menu (ItemIsMenu), so that the host opens it at the icon, as
// it does on a right click; while told otherwise a left click stays an
// Activate. Everything else is Qt's item as it is.
#include <functional>
#include <memory>

#include <QObject>

namespace pictrove {

class TrayMenuOnClick {
 public:
  virtual ~TrayMenuOnClick() = default;

  // Once the tray icon is shown; none where the icon isn't a
  // StatusNotifierItem of Qt's (an X11 tray, no tray).
  static std::unique_ptr<TrayMenuOnClick> install();

  // Whether a left click opens the menu (else it is an Activate, as while
  // recording, when it stops the recording).
  virtual void setOpensMenu(bool opens) = 0;

  // Runs when a left click is about to have the host open the menu.
  std::function<void()> beforeOpening;
};

}  // namespace pictrove
