#include "Platform/Wayland/QtWaylandDisplay.h"

#include <wayland-client.h>

#include <memory>

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

namespace pictrove::QtWaylandDisplay {

wl_display* get() {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  return native != nullptr ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
}

bool afterRoundTrip(std::function<void()> then) {
  wl_display* display = get();
  if (display == nullptr) return false;
  static const wl_callback_listener listener{[](void* data, wl_callback* callback, std::uint32_t) {
    std::unique_ptr<std::function<void()>> answered(static_cast<std::function<void()>*>(data));
    wl_callback_destroy(callback);
    // Not inside Qt's handling of the connection's events, which `then` may
    // cause more of.
    QMetaObject::invokeMethod(qApp, std::move(*answered), Qt::QueuedConnection);
  }};
  // On Qt's default queue, which Qt reads on this thread: the answer comes
  // among its other events.
  wl_callback* callback = wl_display_sync(display);
  wl_callback_add_listener(callback, &listener, new std::function<void()>(std::move(then)));
  // What was sent and the sync go out now, not when the event loop next sleeps.
  wl_display_flush(display);
  return true;
}

}  // namespace pictrove::QtWaylandDisplay
