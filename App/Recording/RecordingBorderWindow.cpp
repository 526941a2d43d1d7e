/*
 * A hollow window is made by masking out its middle, so painting can simply fill the whole
 * rectangle and only the rim shows. The first paint also notes its time, and firstPainted stays
 * empty until then.
 */
#include "App/Recording/RecordingBorderWindow.h"

#include <QPainter>
#include <QRegion>

#include "Platform/FrameSource.h"

namespace pictrove {

RecordingBorderWindow::RecordingBorderWindow(const QRect& frame, QColor color)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput),
      color_(color) {
  setWindowTitle(QStringLiteral("Pictrove Recording Border"));
  setAttribute(Qt::WA_QuitOnClose, false);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Not among the windows hidden while a recording runs.
  setProperty("pictroveShowsWhileRecording", true);
  setGeometry(frame);
  QRegion outer(0, 0, frame.width(), frame.height());
  // With width 2, a 104 by 84 frame gets a 100 by 80 hole at (2, 2).
  QRegion inner(width, width, frame.width() - 2 * width, frame.height() - 2 * width);
  setMask(outer.subtracted(inner));
}

void RecordingBorderWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), color_);
  // Later repaints keep the first time.
  if (!firstPainted_) firstPainted_ = FrameSource::now();
}

}  // namespace pictrove
