/*
 * Grabs the keyboard for a widget's native window, trying again through Retrying while there is no
 * window handle or the grab is refused. A property on the window is set and cleared with the grab,
 * so holds() can answer from the QWindow alone.
 */
#include "App/Shell/KeyboardGrab.h"

#include <QWidget>
#include <QWindow>

namespace pictrove {

namespace {
constexpr int maximumAttempts = 120;
// Set on the window while the grab holds the keyboard.
constexpr const char* holdingProperty = "pictroveHoldsKeyboard";
}  // namespace

bool KeyboardGrab::holds(const QWindow& window) { return window.property(holdingProperty).toBool(); }

KeyboardGrab::KeyboardGrab(QWidget& window) : window_(window), retry_(maximumAttempts, [this] { return attempt(); }) {}

KeyboardGrab::~KeyboardGrab() { stop(); }

void KeyboardGrab::start() { retry_.start(); }

bool KeyboardGrab::attempt() {
  QWindow* window = window_.windowHandle();
  if (window == nullptr || !window->setKeyboardGrabEnabled(true)) return false;
  window->setProperty(holdingProperty, true);
  return true;
}

void KeyboardGrab::stop() {
  // Retries end before the release; a pending attempt could otherwise take the keyboard again.
  retry_.stop();
  if (QWindow* window = window_.windowHandle()) {
    window->setKeyboardGrabEnabled(false);
    window->setProperty(holdingProperty, false);
  }
}

}  // namespace pictrove
