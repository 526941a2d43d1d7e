/*
 * Repeats a focus request through Retrying while the window is shown but not active. present()
 * stores the windows object and the key press time that the later attempts use, and
 * activationChanged() ends the retries once the focus has arrived.
 */
#include "App/Shell/KeyFocus.h"

#include <QWidget>

#include "Platform/OwnWindows.h"

namespace pictrove {

namespace {
// The window manager may map the window after it is asked for the focus.
constexpr int attempts = 40;
}  // namespace

KeyFocus::KeyFocus(QWidget& window) : window_(window), retry_(attempts, [this] { return activate(); }) {}

void KeyFocus::present(OwnWindows& windows, std::uint32_t time) {
  windows_ = &windows;
  time_ = time;
  window_.show();
  window_.raise();
  window_.activateWindow();
  retry_.start();
}

bool KeyFocus::activate() {
  // A hidden window counts as finished too, so a panel closed in the meantime isn't asked to take
  // the focus.
  if (window_.isActiveWindow() || !window_.isVisible()) return true;
  if (windows_ != nullptr && window_.windowHandle() != nullptr) windows_->activate(*window_.windowHandle(), time_);
  return false;
}

void KeyFocus::activationChanged() {
  if (window_.isActiveWindow()) {
    hadFocus_ = true;
    retry_.stop();
  } else if (hadFocus_ && window_.isVisible() && onResign) {
    onResign();
  }
}

}  // namespace pictrove
