/*
 * Follows the pointer over one display's still, shows the pixel under it enlarged and as text, and
 * finishes with that text on a click, Return or Ctrl+C. Pointer moves and keys change the
 * session's target or format; refresh then rebuilds the loupe, readout and hint from the session,
 * while drawOver outlines the target on the still. pointerInside_ governs all of it: while it is
 * false those parts are hidden, and left clicks and keys do nothing here.
 */
#include "App/Measure/ColorPickerOverlayView.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "App/Capture/GlassPill.h"
#include "App/Capture/OverlayDrawing.h"
#include "App/Measure/ColorLoupe.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Measure/ColorText.h"

namespace pictrove {

// The parameter is moved into the base first and hides the accessor of the same name, so the
// session's size is read through the qualified call and not from the emptied argument.
ColorPickerOverlayView::ColorPickerOverlayView(FrozenDisplay frozen, ColorFormat format)
    : MeasureOverlayView(std::move(frozen)),
      session_(MeasureOverlayView::frozen().pixels.width(), MeasureOverlayView::frozen().pixels.height(), format),
      loupe_(new ColorLoupe(this)),
      readout_(new GlassPill(QSize(8, 5), this)) {
  readout_->hide();
  // The value reads over busy pixels too.
  readout_->setOpaque(true);
  // Later children are stacked above earlier ones, so without this the loupe and the readout would
  // cover the hint.
  hintPill_->raise();
}

std::string ColorPickerOverlayView::pickedText() const {
  const FrozenDisplay& still = frozen();
  return ColorText::string(PickedColor::from(still.pixels.color(session_.target()), still.colorSpace), session_.format);
}

QString ColorPickerOverlayView::readoutText() const { return readout_->isVisible() ? readout_->text() : QString(); }

// Doesn't call onFormatChange, so the overlay can pass a format to each picker view without
// starting a loop.
void ColorPickerOverlayView::setFormat(ColorFormat format) {
  session_.format = format;
  refresh();
}

void ColorPickerOverlayView::moved(QPointF at) {
  pointerInside_ = rect().contains(at.toPoint());
  session_.moved(pixel(at));
  refresh();
}

void ColorPickerOverlayView::mouseMoveEvent(QMouseEvent* event) { moved(event->position()); }

void ColorPickerOverlayView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) MeasureOverlayView::mousePressEvent(event);
}

void ColorPickerOverlayView::mouseReleaseEvent(QMouseEvent* event) {
  // Copying waits for the release. A drag that ends outside the view has cleared pointerInside_ on
  // the way, so it copies nothing.
  if (event->button() == Qt::LeftButton && pointerInside_) finish(pickedText());
}

void ColorPickerOverlayView::leaveEvent(QEvent*) {
  pointerInside_ = false;
  refresh();
}

bool ColorPickerOverlayView::handleKey(const QKeyEvent& event) {
  if (!pointerInside_) return false;
  // Keys on the number pad carry an extra modifier, which would spoil the exact comparison for
  // Ctrl+C below. Being exact, that comparison leaves Ctrl+Shift+C unhandled.
  Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  switch (event.key()) {
    case Qt::Key_Tab:
      session_.cycleFormat();
      // The session has already moved on, so listeners get the new format and not the one just
      // left.
      if (onFormatChange) onFormatChange(session_.format);
      refresh();
      return true;
    case Qt::Key_Left: session_.nudgeBy(-1, 0); refresh(); return true;
    case Qt::Key_Right: session_.nudgeBy(1, 0); refresh(); return true;
    case Qt::Key_Down: session_.nudgeBy(0, 1); refresh(); return true;
    case Qt::Key_Up: session_.nudgeBy(0, -1); refresh(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: finish(pickedText()); return true;
    case Qt::Key_C:
      if (modifiers != Qt::ControlModifier) return false;
      finish(pickedText());
      return true;
    default: return false;
  }
}

void ColorPickerOverlayView::refresh() {
  update();
  if (!pointerInside_) {
    loupe_->hide();
    readout_->hide();
    hintPill_->hide();
    return;
  }
  const FrozenDisplay& still = frozen();
  PixelPoint t = session_.target();
  std::vector<std::optional<QColor>> cells;
  cells.reserve(225);
  for (int y = t.y - 7; y <= t.y + 7; ++y)
    for (int x = t.x - 7; x <= t.x + 7; ++x) {
      // Pixels beyond the edge still take up a cell, which keeps the target in the middle. At
      // target (0, 0) only x and y from 0 to 7 can exist, so at most 64 of the 225 cells have a
      // colour.
      if (!still.pixels.contains({x, y})) {
        cells.emplace_back();
        continue;
      }
      PixelColor c = still.pixels.color({x, y});
      cells.emplace_back(QColor(c.red, c.green, c.blue));
    }
  // The middle of the target pixel in view points: at scale 2, x = 101 gives 101.5 / 2 = 50.75.
  QPointF centre((t.x + 0.5) / scale(), (t.y + 0.5) / scale());
  PickedColor picked = PickedColor::from(still.pixels.color(t), still.colorSpace);
  QString title = QString::fromUtf8(std::string(pictrove::title(session_.format)).c_str());
  if (picked.outOfGamut) title = tr("%1, nearest sRGB").arg(title);
  QString text = QString::fromStdString(ColorText::string(picked, session_.format)) + QStringLiteral("  ") + title;
  QFont font = OverlayDrawing::font(12, QFont::Medium);
  QSize textSize = readout_->sizeFor(text, font);
  // Loupe, gap and readout are placed as one block so that they stay together: 150 + 10 points
  // above the text's height, and never narrower than the loupe. A text of 190 × 26 makes a block
  // of 190 × 186.
  Size block{double(std::max(150, textSize.width())), double(textSize.height() + 160)};
  Rect frame = CaptureGeometry::magnifierFrame({centre.x(), centre.y()}, block, 24,
                                               {0, 0, double(width()), double(height())});
  int left = int(std::lround(frame.minX())), top = int(std::lround(frame.minY()));
  loupe_->show(std::move(cells), 15, QRect(left, top, 150, 150));
  readout_->show(text, font, QPoint(left, top + 150 + 10));
  showHint(tr("Click or Return copies. Arrow keys move one pixel, Tab changes the format. Esc closes."), centre);
}

void ColorPickerOverlayView::drawOver(QPainter& painter) {
  if (!pointerInside_) return;
  PixelPoint t = session_.target();
  QPainterPath path;
  // The outline is drawn 1.5 points outside the pixel so the pixel itself stays visible. At scale
  // 2 a pixel of 0.5 points gets a frame 3.5 points wide.
  path.addRect(QRectF(t.x / scale(), t.y / scale(), 1 / scale(), 1 / scale()).adjusted(-1.5, -1.5, 1.5, 1.5));
  OverlayDrawing::strokeHairline(painter, path);
}

}  // namespace pictrove
