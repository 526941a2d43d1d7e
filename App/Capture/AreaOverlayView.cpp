/*
 * Draws the selection overlay for one display and turns mouse and key input into a chosen
 * rectangle or a cancel. The handlers share three pieces of state: where the drag began, where the
 * pointer is and what is selected. The setters for the last two refresh the pills and the
 * magnifier but don't ask for a repaint, so the mouse handlers call update() after them, and
 * paintEvent draws the dimming, guides and outline from the same state. The result leaves through
 * onFinish or onCancel, each checked before it is called. Points and rectangles are in the
 * widget's coordinates; the display's scale comes in only for labels and magnified pixels.
 */
#include "App/Capture/AreaOverlayView.h"

#include <cmath>

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "App/Capture/GlassMagnifier.h"
#include "App/Capture/GlassPill.h"
#include "App/Capture/OverlayDrawing.h"
#include "Core/Capture/CaptureGeometry.h"

namespace pictrove {

namespace {

QRectF toQt(const Rect& r) { return {r.minX(), r.minY(), r.width(), r.height()}; }
Point fromQt(const QPointF& p) { return {p.x(), p.y()}; }

constexpr double loupeSide = 120;

}  // namespace

AreaOverlayView::AreaOverlayView(const DisplayInfo& display, std::optional<QImage> image, AreaPurpose purpose)
    : display_(display), image_(std::move(image)), purpose_(purpose) {
  // Without tracking, Qt sends move events only while a button is held, and the loupe and guides
  // would stand still before a drag.
  setMouseTracking(true);
  // Lets the view take keyboard focus, which Escape, Return and Space depend on.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  sizePill_ = new GlassPill({8, 4}, this);
  hintPill_ = new GlassPill({12, 6}, this);
  magnifier_ = new GlassMagnifier(this);
  coordinatesPill_ = new GlassPill({6, 2}, this);
}

QString AreaOverlayView::hint(AreaPurpose purpose) {
  switch (purpose) {
    case AreaPurpose::screenshot:
      return tr("Drag to select an area to capture. Click for the whole display. Shift keeps a square. Esc cancels.");
    case AreaPurpose::recording:
      return tr("Drag to select an area to record. Click for the whole display. Shift keeps a square. Esc cancels.");
    case AreaPurpose::scrolling:
      return tr("Drag over the part that scrolls to capture all of it. Esc cancels.");
    case AreaPurpose::captureText:
      return tr("Drag over text to copy it. Esc cancels.");
    case AreaPurpose::explainError:
      return tr("Drag over an error to have it explained. Esc cancels.");
    case AreaPurpose::sendToAgent:
      return tr("Drag to select an area to send to your agent. Click for the whole display. Esc cancels.");
    case AreaPurpose::windowAsArea:
      return tr("Windows can't be picked on this desktop, so drag over the window to capture its area. Click for "
                "the whole display. Esc cancels.");
  }
  // Reached only by a value outside the enumeration. With no default case, a compiler can warn
  // when a new purpose has no hint.
  return {};
}

// An unchanged pointer returns early, which spares laying out the pills and cropping the magnifier
// again.
void AreaOverlayView::setPointer(std::optional<Point> pointer) {
  if (pointer == pointer_) return;
  pointer_ = pointer;
  updateGlass();
}

void AreaOverlayView::setSelection(std::optional<Rect> selection) {
  if (selection == selection_) return;
  selection_ = selection;
  updateGlass();
}

void AreaOverlayView::mouseMoveEvent(QMouseEvent* event) {
  Point at = fromQt(event->position());
  setPointer(at);
  // Both conditions matter: after Return has taken the area, dragStart_ is empty, so moving on
  // with the button still down selects nothing new.
  if (dragStart_ && (event->buttons() & Qt::LeftButton))
    setSelection(CaptureGeometry::selection(*dragStart_, at, event->modifiers() & Qt::ShiftModifier, bounds()));
  update();
}

// The pills and the magnifier are placed from the view's size, so they are laid out again when it
// is shown or resized.
void AreaOverlayView::showEvent(QShowEvent*) { updateGlass(); }

void AreaOverlayView::resizeEvent(QResizeEvent*) { updateGlass(); }

// Shown under a pointer that hasn't moved yet: the loupe and guides follow it from the start.
void AreaOverlayView::enterEvent(QEnterEvent* event) {
  setPointer(fromQt(event->position()));
  update();
}

// With no pointer the loupe and guides go away, and Return no longer takes the whole display.
void AreaOverlayView::leaveEvent(QEvent*) {
  setPointer(std::nullopt);
  update();
}

void AreaOverlayView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (onCancel) onCancel();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // Brings the clicked overlay's window forward, so that key presses go to it.
  if (auto* top = window()) top->activateWindow();
  Point at = fromQt(event->position());
  dragStart_ = at;
  setPointer(at);
  // Drops any earlier selection, so a press and release without a move finds none and takes the
  // whole display.
  setSelection(std::nullopt);
  update();
}

void AreaOverlayView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A click, or a drag under the minimum on either side, takes the display.
  std::optional<Rect> chosen;
  // A usable selection wins. Otherwise a press that began here stands for the whole display, and a
  // release with neither chooses nothing.
  if (selection_ && CaptureGeometry::isUsable(*selection_)) chosen = selection_;
  else if (dragStart_) chosen = bounds();
  dragStart_.reset();
  if (chosen && onFinish) onFinish(*chosen);
}

void AreaOverlayView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (onCancel) onCancel();
    return;
  }
  // Return or Space takes what a release of the button would: the area
  // dragged so far, or, under a pointer at rest, the whole display.
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
    std::optional<Rect> chosen;
    // Unlike a release, a key press during a drag that is still too small chooses nothing; the key
    // goes on to QWidget and the drag continues.
    if (selection_ && CaptureGeometry::isUsable(*selection_)) chosen = selection_;
    else if (pointer_ && !dragStart_) chosen = bounds();
    if (chosen) {
      // Taken: the button's release after it takes nothing more.
      dragStart_.reset();
      // Clearing dragStart_ alone wouldn't do, because the release looks at the selection first.
      setSelection(std::nullopt);
      if (onFinish) onFinish(*chosen);
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

// Places everything that floats over the picture. The size label shows only with a selection and
// the hint only without one, so the two are never up together.
void AreaOverlayView::updateGlass() {
  if (selection_) {
    QString label = QString::fromStdString(CaptureGeometry::dimensionLabel(*selection_, display_.scale));
    QFont font = OverlayDrawing::font(12, QFont::Medium);
    QSize size = sizePill_->sizeFor(label, font);
    Point origin = CaptureGeometry::labelOrigin(*selection_, {double(size.width()), double(size.height())}, 8, bounds());
    sizePill_->show(label, font, QPoint(int(std::floor(origin.x)), int(std::floor(origin.y))));
  } else {
    sizePill_->hide();
  }
  updateMagnifier();
  // Until a drag begins the hint says what the pick is for, whether or not
  // the pointer has moved yet; it steps aside to the bottom for a pointer near it.
  if (!selection_) {
    QString text = hint(purpose_);
    QFont font = OverlayDrawing::font(13, QFont::Medium);
    QSize size = hintPill_->sizeFor(text, font);
    int top = 48;
    // In a view 1080 high with a pill 30 high, the limit is 48 + 30 + 60 = 138. A pointer at 100
    // is above it, so the hint moves to 1080 - 48 - 30 = 1002.
    if (pointer_ && pointer_->y < top + size.height() + 60) top = height() - 48 - size.height();
    hintPill_->show(text, font, QPoint((width() - size.width()) / 2, top));
  } else {
    hintPill_->hide();
  }
}

// Needs both a pointer and a still to magnify; over the live screen there is no image, so the
// loupe and coordinates stay hidden.
void AreaOverlayView::updateMagnifier() {
  if (!pointer_ || !image_) {
    magnifier_->hide();
    coordinatesPill_->hide();
    return;
  }
  Rect source = CaptureGeometry::magnifierSource(*pointer_, display_.scale, display_.pixelSize(), 7);
  QImage crop = image_->copy(QRect(int(source.minX()), int(source.minY()), int(source.width()), int(source.height())));
  if (crop.isNull()) {
    magnifier_->hide();
    coordinatesPill_->hide();
    return;
  }
  // The coordinates are in display pixels with the fraction cut off: 100.6 at scale 2 is 201.2 and
  // reads 201.
  QString coordinates = QStringLiteral("%1, %2")
                            .arg(static_cast<long long>(std::trunc(pointer_->x * display_.scale)))
                            .arg(static_cast<long long>(std::trunc(pointer_->y * display_.scale)));
  QFont font = OverlayDrawing::font(11, QFont::Normal);
  QSize pill = coordinatesPill_->sizeFor(coordinates, font);
  // Takes off the pill's vertical padding of 2 on each side, which the next line adds back after
  // rounding up. The 2 has to match the padding given to coordinatesPill_ in the constructor.
  double textHeight = pill.height() - 2 * 2;
  // Loupe, gap and pill are placed as one block, so they keep together near an edge. With a pill
  // 18 high the block is 120 wide and 120 + 8 + 14 + 4 = 146 high.
  Size block{loupeSide, loupeSide + 8 + std::ceil(textHeight) + 2 * 2};
  Rect frame = CaptureGeometry::magnifierFrame(*pointer_, block, 20, bounds());
  QRect lens(int(std::lround(frame.minX())), int(std::lround(frame.minY())), int(loupeSide), int(loupeSide));
  magnifier_->show(crop, 15, lens);
  // QRect::bottom() is the last row inside the rectangle, so 1 is added before the gap of 8. A
  // lens at top 200 has its bottom at 319, and the pill starts at 328.
  coordinatesPill_->show(coordinates, font, QPoint(lens.left(), lens.bottom() + 1 + 8));
}

void AreaOverlayView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRectF whole = toQt(bounds());
  if (image_) {
    // Source mode replaces what is underneath instead of blending with it. The normal mode must be
    // back before the dimming, which relies on blending.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(whole, *image_);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  QPainterPath dim;
  // With the odd-even rule the selection, lying inside the whole, counts as a hole and stays
  // undimmed.
  dim.setFillRule(Qt::OddEvenFill);
  dim.addRect(whole);
  if (selection_) dim.addRect(toQt(*selection_));
  // Black at 89 of 255, about 35 percent, over a still, and a lighter 51, or 20 percent, over the
  // live screen.
  painter.fillPath(dim, QColor(0, 0, 0, image_ ? 89 : 51));

  painter.setRenderHint(QPainter::Antialiasing);
  if (!selection_ && pointer_) {
    // The half puts each guide on the middle of a unit instead of on the border between two: 100.3
    // becomes 100.5.
    double x = std::round(pointer_->x) + 0.5, y = std::round(pointer_->y) + 0.5;
    QPainterPath guides;
    guides.moveTo(x, 0);
    guides.lineTo(x, whole.height());
    guides.moveTo(0, y);
    guides.lineTo(whole.width(), y);
    OverlayDrawing::strokeHairline(painter, guides);
  }
  if (selection_) {
    QPainterPath outline;
    // Grown by 1 on each side so the line runs around the selection: 100 by 50 at 10, 10 is
    // outlined as 102 by 52 at 9, 9.
    outline.addRect(toQt(*selection_).adjusted(-1, -1, 1, 1));
    OverlayDrawing::strokeAccent(painter, outline);
  }
}

}  // namespace pictrove
