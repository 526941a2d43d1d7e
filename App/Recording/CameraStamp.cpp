/*
 * Draws the camera bubble, both for its own window and straight into recorded frames. CameraStamp
 * keeps the settings, colours and newest picture behind one mutex, so the GUI thread can change
 * them while frames are being stamped. StampedFrameSource wraps another source: while the stamp is
 * shown it copies a frame, lets the stamp paint on the copy and passes the copy on, and otherwise
 * the frame goes through as it came.
 */
#include "App/Recording/CameraStamp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <QPainter>
#include <QPainterPath>

#include "App/Shell/MakerPalette.h"
#include "Core/Recording/CameraBubbleLayout.h"

namespace pictrove {

namespace {
constexpr double stampBorder = 3;
}  // namespace

void paintCameraBubble(QPainter& painter, const QRectF& rect, CameraBubbleShape shape, const QImage& picture,
                       const QColor& ink, const QColor& paper, double border) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const double radius = CameraBubbleLayout::cornerRadius(shape, std::min(rect.width(), rect.height()));
  QPainterPath outline;
  outline.addRoundedRect(rect, radius, radius);
  painter.fillPath(outline, ink);
  // Until a picture arrives the bubble is the plain ink shape with its border.
  if (!picture.isNull()) {
    // Aspect fill, mirrored like a looking glass.
    QImage mirrored = picture.mirrored(true, false);
    // The picture covers the whole rectangle and the clip cuts off the excess. A 1280 x 720
    // picture in a 200 x 200 bubble grows to about 355.6 x 200 and starts about 77.8 left of it.
    QSizeF filled = QSizeF(mirrored.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    QRectF drawn(QPointF(rect.center().x() - filled.width() / 2, rect.center().y() - filled.height() / 2), filled);
    painter.setClipPath(outline);
    painter.drawImage(drawn, mirrored);
    painter.setClipping(false);
  }
  painter.setPen(QPen(paper, border));
  painter.setBrush(Qt::NoBrush);
  // A pen is centred on its line, so the line moves in by half the border: a border of 3 means
  // 1.5, and a radius of 100 becomes 98.5.
  painter.drawRoundedRect(rect.adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0),
                          std::max(0.0, radius - border / 2.0), std::max(0.0, radius - border / 2.0));
  painter.restore();
}

void CameraStamp::show(const CameraBubbleSettings& settings, double scale) {
  // The palette is read here, on the GUI thread, never on the frames' own.
  QColor ink = MakerPalette::ink.current(), paper = MakerPalette::paper.current();
  std::lock_guard lock(mutex_);
  shown_ = true;
  settings_ = settings;
  // drawInto divides by the scale, so zero or less becomes 1.
  scale_ = scale > 0 ? scale : 1;
  ink_ = ink;
  paper_ = paper;
  picture_ = QImage();
}

void CameraStamp::setPicture(const QImage& picture) {
  std::lock_guard lock(mutex_);
  // A picture that comes after hide is dropped, so no old one is kept for later.
  if (shown_) picture_ = picture;
}

void CameraStamp::hide() {
  std::lock_guard lock(mutex_);
  shown_ = false;
  picture_ = QImage();
}

bool CameraStamp::isShown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void CameraStamp::drawInto(QImage& frame) const {
  std::lock_guard lock(mutex_);
  if (!shown_ || frame.isNull()) return;
  // The layout is done in unscaled units and multiplied back for painting. A frame 3840 wide at
  // scale 2 gives an area 1920 wide, and the border of 3 becomes 6 pixels.
  const Rect area(0, 0, frame.width() / scale_, frame.height() / scale_);
  const Rect square = CameraBubbleLayout::frame(settings_.corner, settings_.size, area, scale_);
  if (square.size.width <= 0 || square.size.height <= 0) return;
  QPainter painter(&frame);
  paintCameraBubble(painter,
                    QRectF(square.minX() * scale_, square.minY() * scale_, square.size.width * scale_,
                           square.size.height * scale_),
                    settings_.shape, picture_, ink_, paper_, stampBorder * scale_);
}

std::optional<std::string> StampedFrameSource::start(const Request& request, Sink sink, Stopped stopped) {
  // One buffer, used on the source's thread only.
  auto buffer = std::make_shared<std::vector<std::uint8_t>>();
  Sink stamped = [stamp = stamp_, sink = std::move(sink), buffer](const Frame& frame) {
    // isShown and drawInto lock separately, so a hide in between just sends on an unpainted copy.
    if (!stamp->isShown() || frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) return sink(frame);
    // Rows are packed at 4 bytes a pixel, 7680 for a width of 1920, while the source's stride may
    // be longer. That is why the copy goes row by row.
    const std::size_t row = static_cast<std::size_t>(frame.width) * 4;
    buffer->resize(row * static_cast<std::size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y)
      std::memcpy(buffer->data() + row * static_cast<std::size_t>(y),
                  frame.pixels + static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(y), row);
    // This image wraps the buffer without copying, so the painting lands in the bytes sent on.
    QImage picture(buffer->data(), frame.width, frame.height, static_cast<qsizetype>(row), QImage::Format_RGB32);
    stamp->drawInto(picture);
    Frame out = frame;
    // The next frame overwrites this buffer, so the sink can't count on the pixels after it
    // returns.
    out.pixels = buffer->data();
    out.stride = static_cast<int>(row);
    sink(out);
  };
  return inner_->start(request, std::move(stamped), std::move(stopped));
}

}  // namespace pictrove
