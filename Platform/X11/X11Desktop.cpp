/*
 * Joins the X11 parts into one desktop backend. `connect` makes the screen and hotkey backends
 * first and hands out a desktop only when it has both, so their accessors can dereference without
 * a check. Input sources, keyboards, pointer input and frame sources are made anew at each request
 * and belong to the caller.
 */
#include "Platform/X11/X11Desktop.h"

#include <QWindow>

#include "Platform/X11/X11FrameSource.h"
#include "Platform/X11/X11InputSource.h"
#include "Platform/X11/X11Keyboard.h"
#include "Platform/X11/X11PointerInput.h"
#include "Platform/X11/X11WindowActivation.h"
#include "Platform/X11/X11WindowDesktops.h"

namespace pictrove {

bool X11OwnWindows::activate(QWindow& window, std::uint32_t pressTime) {
  // winId() creates the native window if there is none yet, so this works on a QWindow not shown
  // before.
  return X11WindowActivation::activate(static_cast<std::uint32_t>(window.winId()), pressTime);
}

void X11OwnWindows::showOnAllDesktops(QWindow& window) {
  X11WindowDesktops::showOnAll(static_cast<std::uint32_t>(window.winId()));
}

std::unique_ptr<X11Desktop> X11Desktop::connect(const DesktopChoice& choice, const Environment& environment) {
  auto screen = X11ScreenBackend::connect();
  auto hotkeys = X11HotkeyBackend::connect();
  // If only one of the two connected, its unique_ptr releases it on this return.
  if (!screen || !hotkeys) return nullptr;
  std::unique_ptr<X11Desktop> desktop(new X11Desktop);
  desktop->screen_ = std::move(screen);
  desktop->hotkeys_ = std::move(hotkeys);
  // Only the variable's presence counts here; its value is not read.
  desktop->underWayland_ = environment("WAYLAND_DISPLAY").has_value();
  desktop->names_ = choice.desktop;
  return desktop;
}

DesktopAbilities X11Desktop::abilities() const {
  // Put together at each call, so the notifications' ability is asked afresh rather than
  // remembered from the start.
  return DesktopAbilities::of({.session = DesktopKind::x11,
                               .names = names_,
                               .shortcuts = ShortcutWay::taken,
                               .cards = {.placesWindows = true,
                                         .notificationsWithActions = notifications_.showsPicturesAndActions()}});
}

std::unique_ptr<FrameSource> X11Desktop::makeFrameSource(DefaultsStore&) { return std::make_unique<X11FrameSource>(); }

std::unique_ptr<InputSource> X11Desktop::makeInputSource() { return X11InputSource::connect(); }

std::unique_ptr<Keyboard> X11Desktop::makeKeyboard() { return X11Keyboard::connect(); }

std::unique_ptr<PointerInput> X11Desktop::makePointerInput() { return X11PointerInput::connect(); }

std::optional<std::string> X11Desktop::startNotice() const {
  // The flag is set once, in `connect`; a plain X11 session has nothing to tell.
  if (!underWayland_) return std::nullopt;
  return "Pictrove is using X11 on a Wayland desktop (PICTROVE_BACKEND=x11): it sees only the windows of programs "
         "that run on X11, the rest of the screen may capture black, and its shortcuts work only while one of "
         "those programs is in front.";
}

}  // namespace pictrove
