/*
 * Carries the person's last use of one window over to the next window of ours that opens. passOn
 * asks the compositor for a token and starts watching the application's events; the token arrives
 * later in the request's listener, and eventFilter sees the new window being exposed. Either can
 * come first: token_ holds a token until its window shows, waiting_ holds a window until its token
 * comes, and whichever is second triggers the activation. A token is spent on one window and
 * dropped once it is too old.
 */
#include "Platform/Wayland/XdgActivation.h"

#include <wayland-client.h>

#include <cstring>

#include <QEvent>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include "xdg-activation-v1-client-protocol.h"

namespace pictrove {

namespace {

// A token is the person's recent action: one older than this no longer
// stands for what they asked.
constexpr std::chrono::seconds tokenLifetime{5};

QPlatformNativeInterface* native() { return QGuiApplication::platformNativeInterface(); }

wl_surface* surfaceOf(QWindow& window) {
  QPlatformNativeInterface* n = native();
  return n != nullptr ? static_cast<wl_surface*>(n->nativeResourceForWindow("surface", &window)) : nullptr;
}

// `data` is the address of the activation_ member, so binding the global is what turns bound()
// true. A second global of the same kind is ignored.
void registryGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto** activation = static_cast<xdg_activation_v1**>(data);
  if (*activation == nullptr && std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
    *activation = static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

void registryGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener{registryGlobal, registryGlobalRemove};

}  // namespace

XdgActivation::XdgActivation() = default;

XdgActivation::~XdgActivation() {
  if (activation_ != nullptr) xdg_activation_v1_destroy(activation_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
}

// Asks for the registry once and tells whether the activation global has arrived. The first call
// therefore returns false even where the compositor has it, which is why prepare() is worth
// calling early. Without a display registry_ stays null, and the next call tries again.
bool XdgActivation::bound() {
  if (registry_ == nullptr) {
    QPlatformNativeInterface* n = native();
    auto* display = n != nullptr ? static_cast<wl_display*>(n->nativeResourceForIntegration("wl_display")) : nullptr;
    if (display == nullptr) return false;
    // On Qt's default queue: the compositor's list of globals comes among
    // Qt's own events, and nothing waits for it.
    registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(registry_, &registryListener, &activation_);
    wl_display_flush(display);
  }
  return activation_ != nullptr;
}

void XdgActivation::passOn(QWindow& from) {
  bound();
  // A token still unused stands for an earlier action, so it goes even when no new one can be
  // asked for below.
  token_.clear();
  from_ = &from;
  passTime_ = std::chrono::steady_clock::now();
  // The filter is installed on the first pass only and then stays; eventFilter tells by from_,
  // token_ and passTime_ whether a pass is open.
  if (!watching_) {
    watching_ = true;
    qApp->installEventFilter(this);
  }
  QPlatformNativeInterface* n = native();
  wl_surface* surface = surfaceOf(from);
  if (activation_ == nullptr || surface == nullptr || n == nullptr) return;
  auto* seat = static_cast<wl_seat*>(n->nativeResourceForIntegration("wl_seat"));
  // Qt returns the serial in the pointer itself, not behind it, so it is cast to a number. Zero
  // means there was no input to name, and the request then goes out without a serial.
  const auto serial = std::uint32_t(reinterpret_cast<quintptr>(n->nativeResourceForIntegration("serial")));
  xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation_);
  if (seat != nullptr && serial != 0) xdg_activation_token_v1_set_serial(request, serial, seat);
  xdg_activation_token_v1_set_surface(request, surface);
  const QByteArray app = QGuiApplication::desktopFileName().toUtf8();
  if (!app.isEmpty()) xdg_activation_token_v1_set_app_id(request, app.constData());
  static const xdg_activation_token_v1_listener listener{[](void* data, xdg_activation_token_v1* request,
                                                             const char* token) {
    // The answer may come after this object is gone. The heap-held QPointer then reads null, and
    // only it and the request are freed.
    QPointer<XdgActivation>* self = static_cast<QPointer<XdgActivation>*>(data);
    if (*self) {
      XdgActivation& me = **self;
      me.token_ = token;
      me.tokenTime_ = std::chrono::steady_clock::now();
      if (me.waiting_) {
        // waiting_ is emptied before the window is activated, so a later token doesn't go to the
        // same window again.
        QPointer<QWindow> window = std::exchange(me.waiting_, nullptr);
        me.activateWithToken(*window);
      }
    }
    delete self;
    xdg_activation_token_v1_destroy(request);
  }};
  xdg_activation_token_v1_add_listener(request, &listener, new QPointer<XdgActivation>(this));
  xdg_activation_token_v1_commit(request);
  if (auto* display = static_cast<wl_display*>(n->nativeResourceForIntegration("wl_display")))
    wl_display_flush(display);
}

bool XdgActivation::activateWithToken(QWindow& window) {
  // The age counts from the token's arrival: one that came 3 seconds ago is used, one from 6
  // seconds ago is dropped.
  if (token_.empty() || std::chrono::steady_clock::now() - tokenTime_ > tokenLifetime) {
    token_.clear();
    return false;
  }
  // Moving the token out leaves token_ empty, so a second window can't reuse it.
  activate(std::exchange(token_, {}), window);
  return true;
}

void XdgActivation::activate(const std::string& token, QWindow& window) {
  wl_surface* surface = surfaceOf(window);
  if (activation_ == nullptr || surface == nullptr) return;
  xdg_activation_v1_activate(activation_, token.c_str(), surface);
  if (auto* display = static_cast<wl_display*>(native()->nativeResourceForIntegration("wl_display")))
    wl_display_flush(display);
}

bool XdgActivation::eventFilter(QObject* watched, QEvent* event) {
  // A window of ours that opens just after the person used another one
  // takes over that use.
  if (event->type() == QEvent::Expose && watched->isWindowType()) {
    auto* window = static_cast<QWindow*>(watched);
    // A pass is open for 5 seconds, while its window still exists or its token is in hand. If the
    // window closes after the token came, the pass still counts; if it closes before, it doesn't.
    const bool fresh = std::chrono::steady_clock::now() - passTime_ < tokenLifetime && (!from_.isNull() || !token_.empty());
    if (fresh && window != from_ && window->isVisible() && window->isTopLevel() &&
        !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus) && window->type() != Qt::Popup &&
        window->type() != Qt::ToolTip) {
      // Closes the pass: with from_ null and the token spent, the next window exposed is no longer
      // fresh.
      from_ = nullptr;
      passTime_ = {};
      if (!activateWithToken(*window)) waiting_ = window;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace pictrove
