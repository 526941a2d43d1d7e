#include "Platform/Wayland/WaylandOwnWindows.h"

#include <QWindow>

#include "Platform/Wayland/QtWaylandDisplay.h"

namespace pictrove {

bool WaylandOwnWindows::activate(QWindow& window, std::uint32_t) {
  // A token the person's last use of another window of ours left, else
  // Qt's own request through xdg-activation where the desktop has it.
  if (!activation_.activateWithToken(window)) window.requestActivate();
  return true;
}

bool WaylandOwnWindows::whenServerCaughtUp(const std::function<void()>& then) {
  return QtWaylandDisplay::afterRoundTrip(then);
}

void WaylandOwnWindows::keepThrough(std::unique_ptr<WindowKeeper> keeper) {
  keeper_ = std::move(keeper);
  keeper_->start();
}

bool WaylandOwnWindows::keepInPlace(QWindow& window, const QRect& frame, ScreenCorner corner) {
  if (!keeper_ || !keeper_->running()) return false;
  keeper_->keep(window, frame, corner);
  return true;
}

void WaylandOwnWindows::setAside(const std::vector<QWindow*>& windows, std::function<void(bool)> done) {
  if (keeper_) keeper_->setAside(windows, std::move(done));
  else done(false);
}

void WaylandOwnWindows::bringBack(const std::vector<QWindow*>& windows) {
  if (keeper_) keeper_->bringBack(windows);
}

}  // namespace pictrove
