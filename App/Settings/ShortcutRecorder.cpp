/*
 * Passes key presses to a settings row through an event filter on the whole application, which
 * sees them before the focused widget does. start() suspends the global shortcuts and stop()
 * resumes them, while end() also tells the row that recording stopped by itself.
 */
#include "App/Settings/ShortcutRecorder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "App/Capture/HotkeyCenter.h"
#include "App/Shell/KeyboardGrab.h"

namespace pictrove {

ShortcutRecorder::ShortcutRecorder(QWidget& page, HotkeyCenter& hotkeys) : page_(page), hotkeys_(hotkeys) {
  page_.installEventFilter(this);
}

ShortcutRecorder::~ShortcutRecorder() { stop(); }

void ShortcutRecorder::start(std::function<void(const QKeyEvent&)> press, std::function<void()> ended) {
  // Closes an earlier recording first, without telling its row, so that each suspend() gets one
  // resume().
  stop();
  recording_ = true;
  press_ = std::move(press);
  ended_ = std::move(ended);
  hotkeys_.suspend();
  qApp->installEventFilter(this);
  watchedWindow_ = page_.window();
  grab_ = std::make_unique<KeyboardGrab>(*page_.window());
  grab_->start();
}

void ShortcutRecorder::stop() {
  qApp->removeEventFilter(this);
  watchedWindow_ = nullptr;
  grab_.reset();
  // Repeated calls end here, so resume() isn't called without a suspend().
  if (!recording_) return;
  recording_ = false;
  press_ = nullptr;
  ended_ = nullptr;
  hotkeys_.resume();
}

void ShortcutRecorder::end() {
  // Taken out first, because stop() clears it.
  std::function<void()> ended = std::move(ended_);
  stop();
  if (ended) ended();
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
  if (!recording_) return false;
  switch (event->type()) {
    // Accepting it makes Qt deliver the keys as a KeyPress instead of running a matching shortcut.
    case QEvent::ShortcutOverride:
      event->accept();
      return true;
    case QEvent::KeyPress:
      if (press_) {
        // The press may end the recording, and with it this function.
        auto press = press_;
        press(*static_cast<QKeyEvent*>(event));
      }
      return true;
    case QEvent::KeyRelease: return true;
    case QEvent::WindowDeactivate:
      // The window went behind another: the global shortcuts come back.
      if (watched == watchedWindow_) end();
      return false;
    case QEvent::Hide:
      if (watched == &page_) end();
      return false;
    default: return false;
  }
}

}  // namespace pictrove
