/*
 * Takes the keyboard for a window, trying again on a timer while the window has no native handle
 * yet or the grab is refused, and marks the window while it holds.
 */
#include "App/Capture/KeyboardGrab.h"

#include <QWidget>
#include <QWindow>

namespace pictrove {

namespace {
constexpr int retryMilliseconds = 25;
// The first attempt is immediate, so 119 waits of 25 ms follow at most: it gives up after about 3
// seconds.
constexpr int maximumAttempts = 120;
// Set on the window while the grab holds the keyboard.
constexpr const char* holdingProperty = "pictroveHoldsKeyboard";
}  // namespace

bool KeyboardGrab::holds(const QWindow& window) { return window.property(holdingProperty).toBool(); }

KeyboardGrab::KeyboardGrab(QWidget& window) : window_(window) {
  retry_.setInterval(retryMilliseconds);
  retry_.setSingleShot(true);
  QObject::connect(&retry_, &QTimer::timeout, [this] { attempt(); });
}

KeyboardGrab::~KeyboardGrab() { stop(); }

void KeyboardGrab::start() {
  attempts_ = 0;
  attempt();
}

void KeyboardGrab::attempt() {
  QWindow* window = window_.windowHandle();
  if (window != nullptr && window->setKeyboardGrabEnabled(true)) {
    window->setProperty(holdingProperty, true);
    return;
  }
  if (++attempts_ < maximumAttempts) retry_.start();
}

void KeyboardGrab::stop() {
  // Stopped first, so that no waiting attempt takes the keyboard again after it was let go.
  retry_.stop();
  if (QWindow* window = window_.windowHandle()) {
    window->setKeyboardGrabEnabled(false);
    window->setProperty(holdingProperty, false);
  }
}

}  // namespace pictrove
