/*
 * Draws a trim session as a strip and turns mouse events into calls on that session. The range
 * isn't stored here: a press picks what is dragged, drag() hands the session a time, its changed
 * signal asks for a repaint, and painting reads the range back. Between mouse events only
 * dragging_ is kept, from the left button's press to its release.
 */
#include "App/Trim/Filmstrip.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "App/Shell/MakerPalette.h"
#include "App/Trim/TrimSession.h"

namespace pictrove {

Filmstrip::Filmstrip(TrimSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  setFixedHeight(stripHeight);
  setMinimumWidth(4 * handleWidth);
  setAccessibleName(tr("Filmstrip"));
  connect(&session_, &TrimSession::changed, this, qOverload<>(&QWidget::update));
}

double Filmstrip::startX() const { return session_.trim().position(session_.trim().start, width()); }

// The right edge of the end handle, which is painted from endX() - handleWidth up to here.
double Filmstrip::endX() const { return session_.trim().position(session_.trim().end, width()); }

void Filmstrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width(), h = height();
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, w, h), 6, 6);
  painter.setClipPath(clip);
  painter.fillRect(rect(), MakerPalette::ink.current());

  // Whole frames, never crops: as many cells as frames of the strip's
  // height fit across it, each showing the frame nearest its place in time,
  // fitted with its ratio kept.
  const auto& frames = session_.frames();
  // The frames stay empty until the session's background decoding delivers them; the height check
  // keeps the ratio from dividing by zero.
  if (!frames.empty() && !frames.front().isNull() && frames.front().height() > 0) {
    double ratio = double(frames.front().width()) / frames.front().height();
    // With w 720, h 60 and frames of 240 x 135, a frame is about 106.7 wide, 6.75 of them fit, and
    // 7 cells are drawn.
    std::size_t cells = std::clamp<std::size_t>(std::size_t(std::lround(w / std::max(h * ratio, 1.0))), 1, frames.size());
    double cell = w / double(cells);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < cells; ++i) {
      // Takes the frame at the middle of the cell's share: 7 cells over 10 frames show frames 0,
      // 2, 3, 5, 6, 7 and 9.
      const QImage& picture = frames[std::min(frames.size() - 1, (2 * i + 1) * frames.size() / (2 * cells))];
      QRectF target(cell * double(i), 0, cell, h);
      QSizeF fitted = QSizeF(picture.size()).scaled(target.size(), Qt::KeepAspectRatio);
      QRectF placed(QPointF(0, 0), fitted);
      placed.moveCenter(target.center());
      painter.drawImage(placed, picture);
    }
  }

  const double start = startX(), end = endX();
  QColor shade(0, 0, 0, 153);
  painter.fillRect(QRectF(0, 0, std::max(start, 0.0), h), shade);
  painter.fillRect(QRectF(end, 0, std::max(w - end, 0.0), h), shade);

  QColor accent = MakerPalette::accent.current();
  painter.setPen(QPen(accent, 3));
  painter.setBrush(Qt::NoBrush);
  // Inset by half the pen's width, so the 3 pixel line stays inside the range and the strip.
  painter.drawRoundedRect(QRectF(start + 1.5, 1.5, std::max(end - start - 3, 0.0), h - 3), 6, 6);

  const RecordingTrim& trim = session_.trim();
  double playhead = trim.duration > 0 ? trim.position(session_.current(), w) : 0;
  painter.fillRect(QRectF(playhead - 1, 0, 2, h), Qt::white);

  auto handle = [&](double x) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawRoundedRect(QRectF(x, 0, handleWidth, h), 4, 4);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRoundedRect(QRectF(x + handleWidth / 2.0 - 1, h / 3, 2, h / 3), 1, 1);
  };
  handle(start);
  // Drawn last so that it covers the start handle where they overlap, in line with the order
  // tested in mousePressEvent.
  handle(end - handleWidth);
}

void Filmstrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  double x = event->position().x();
  // The end handle lies above the start handle where they meet.
  if (x >= endX() - handleWidth && x <= endX()) dragging_ = Dragging::end;
  else if (x >= startX() && x <= startX() + handleWidth) dragging_ = Dragging::start;
  else dragging_ = Dragging::tap;
  // A press on a handle already moves it, by up to half its width, to bring its middle under the
  // pointer.
  if (dragging_ != Dragging::tap) drag(x);
}

void Filmstrip::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ == Dragging::start || dragging_ == Dragging::end) drag(event->position().x());
}

void Filmstrip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A tap counts on release, and only if the pointer is still over the strip.
  if (dragging_ == Dragging::tap && rect().contains(event->position().toPoint())) {
    const RecordingTrim& trim = session_.trim();
    double t = trim.time(event->position().x(), width());
    session_.pause(std::clamp(t, trim.start, trim.end));
  }
  dragging_ = Dragging::none;
}

void Filmstrip::drag(double pointerX) {
  // The pointer holds the handle by its middle.
  double x = pointerX - handleWidth / 2.0;
  const RecordingTrim& trim = session_.trim();
  if (dragging_ == Dragging::start) session_.moveStart(trim.time(x, width()));
  else session_.moveEnd(trim.time(x + handleWidth, width()));
}

}  // namespace pictrove
