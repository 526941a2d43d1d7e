#include "Platform/Wayland/WaylandOwnWindows.h"

#include <wayland-client.h>

#include <memory>

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

namespace pictrove {

bool WaylandOwnWindows::activate(QWindow& window, std::uint32_t) {
  // A token the person's last use of another window of ours left, else
  // Qt's own request through xdg-activation where the desktop has it.
  if (!activation_.activateWithToken(window)) window.requestActivate();
  return true;
}

bool WaylandOwnWindows::whenServerCaughtUp(const std::function<void()>& then) {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  auto* display =
      native != nullptr ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
  if (display == nullptr) return false;
  static const wl_callback_listener listener{[](void* data, wl_callback* callback, std::uint32_t) {
    std::unique_ptr<std::function<void()>> answered(static_cast<std::function<void()>*>(data));
    wl_callback_destroy(callback);
    // Not inside Qt's handling of the connection's events, which `then` may
    // cause more of.
    QMetaObject::invokeMethod(qApp, std::move(*answered), Qt::QueuedConnection);
  }};
  // On Qt's default queue, which Qt reads on this thread: the answer comes
  // among its other events, and nothing waits for it.
  wl_callback* callback = wl_display_sync(display);
  wl_callback_add_listener(callback, &listener, new std::function<void()>(then));
  // The hiding and the sync go out now, not when the event loop next sleeps.
  wl_display_flush(display);
  return true;
}

void WaylandOwnWindows::keepThroughKWin(const QString& script) {
  kwin_ = std::make_unique<KWinWindowPlaces>(script);
  kwin_->start();
}

void WaylandOwnWindows::keepThroughSway(const std::string& socket) {
  sway_ = std::make_unique<SwayWindowPlaces>(socket);
  sway_->start();
}

bool WaylandOwnWindows::keepInPlace(QWindow& window, const QRect& frame, ScreenCorner corner) {
  if (kwin_ && kwin_->running()) kwin_->keep(window, frame, corner);
  else if (sway_ && sway_->running()) sway_->keep(window, frame, corner);
  else return false;
  return true;
}

void WaylandOwnWindows::setAside(const std::vector<QWindow*>& windows, std::function<void(bool)> done) {
  if (kwin_) kwin_->setAside(windows, std::move(done));
  else done(false);
}

void WaylandOwnWindows::bringBack(const std::vector<QWindow*>& windows) {
  if (kwin_) kwin_->bringBack(windows);
}

}  // namespace pictrove
