/*
 * Puts a picker's view in a frameless window of exactly one display's size, shows it there and
 * takes the keyboard on request.
 */
#include "App/Capture/OverlayWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace pictrove {

OverlayWindow::OverlayWindow(const DisplayInfo& display, const QRect& screenRect, QWidget* content)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      display_(display),
      content_(content) {
  setWindowTitle(QString::fromLatin1(title));
  setAttribute(Qt::WA_QuitOnClose, false);
  setMouseTracking(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content_);
  setGeometry(screenRect);
  setFixedSize(screenRect.size());
}

// The grab is a member, so it goes before the QWidget base, while the native window it must
// release still exists.
OverlayWindow::~OverlayWindow() = default;

void OverlayWindow::showOver(bool placesWindows) {
  if (placesWindows) {
    show();
    return;
  }
  const QRect wanted = geometry();
  QScreen* output = nullptr;
  for (QScreen* screen : QGuiApplication::screens()) {
    // An exact match wins whatever the order of the screens; otherwise the first screen containing
    // the centre is kept.
    if (screen->geometry() == wanted) output = screen;
    else if (output == nullptr && screen->geometry().contains(wanted.center())) output = screen;
  }
  // The native window must exist before it can be sent to an output.
  winId();
  if (output != nullptr && windowHandle() != nullptr) windowHandle()->setScreen(output);
  showFullScreen();
}

void OverlayWindow::makeKey() {
  raise();
  activateWindow();
  content_->setFocus(Qt::OtherFocusReason);
  // Window managers don't give focus to windows that bypass them, so activation alone may not
  // bring the keys here.
  keyboard_.start();
}

}  // namespace pictrove
