/*
 * Runs the shared life of a pick: begin starts listening for Escape across the application, add
 * shows and keeps each overlay, and end undoes both.
 */
#include "App/Capture/OverlayPick.h"

#include <QApplication>
#include <QKeyEvent>

#include "App/Capture/OverlayWindow.h"

namespace pictrove {

OverlayPick::~OverlayPick() {
  if (picking_) qApp->removeEventFilter(this);
}

void OverlayPick::begin() {
  picking_ = true;
  qApp->installEventFilter(this);
}

void OverlayPick::add(std::unique_ptr<OverlayWindow> window, bool key) {
  window->showOver(placesWindows);
  if (key) window->makeKey();
  windows_.push_back(std::move(window));
}

bool OverlayPick::end() {
  if (!picking_) return false;
  // Cleared first, so a second call returns false and a derived picker can tell that it has
  // already finished.
  picking_ = false;
  qApp->removeEventFilter(this);
  // A view may be inside its own event handler: hide now, delete later.
  for (auto& window : windows_) {
    window->hide();
    window.release()->deleteLater();
  }
  windows_.clear();
  return true;
}

bool OverlayPick::eventFilter(QObject* watched, QEvent* event) {
  if (picking_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    cancel();
    // Swallowed, so the widget the key was meant for never sees it.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace pictrove
