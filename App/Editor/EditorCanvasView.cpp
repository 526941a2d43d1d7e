/*
 * Draws an editor session's image with its overlays and turns mouse and key input into edits of
 * that session. The image comes from a cached render; selection and crop overlays are painted on
 * top in widget coordinates. Three spaces are in play: image pixels, view points (pixels divided
 * by the session's scale) and widget pixels (view points times the magnification). A text being
 * typed lives in a child field, with textField_ and editingText_ set and cleared together, and
 * reaches the session only through commitTextEditing. After a session change, refresh compares
 * tool and size with those last shown.
 */
#include "App/Editor/EditorCanvasView.h"

#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include "App/Editor/EditorSession.h"
#include "App/Shell/MakerPalette.h"
#include "Core/Annotation/AnnotationGeometry.h"
#include "Core/Annotation/AnnotationTextLayout.h"
#include "Imaging/AnnotationFont.h"
#include "Imaging/AnnotationRenderer.h"

namespace pictrove {

namespace {

// Built on first use and then shared, so hit testing, the selection frame and the text field all
// measure text with the same font.
const AnnotationFont& measurer() {
  static const AnnotationFont font;
  return font;
}

QColor colorOf(AnnotationColor color) {
  auto c = components(color);
  return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]));
}


// Plain Return and Enter end the typing; Shift+Return starts a new line.
bool endsTyping(const QKeyEvent* key) {
  if (key->key() == Qt::Key_Escape) return true;
  return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier);
}

}  // namespace

EditorCanvasView::EditorCanvasView(EditorSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  // The canvas takes the focus itself on a press, so that a press that ends
  // typing reaches it while the field still has the focus.
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setObjectName(QStringLiteral("EditorCanvas"));
  // Recorded up front so that the first refresh does not take the initial tool and size for a
  // change.
  shownTool_ = session_.editor().tool();
  shownSize_ = canvasSize();
  resizeToCanvas();
  updateCursor();
}

EditorCanvasView::~EditorCanvasView() {
  // The field is a child and is destroyed only after this destructor has run, so its last events
  // must no longer reach the filter here.
  if (textField_) textField_->removeEventFilter(this);
}

// A canvas rect of 800 by 600 pixels at scale 2 gives 400 by 300 view points.
Size EditorCanvasView::canvasSize() const {
  Rect k = session_.editor().canvasRect();
  return {k.width() / session_.scale(), k.height() / session_.scale()};
}

void EditorCanvasView::resizeToCanvas() {
  Size size = canvasSize();
  setFixedSize(std::max(1, int(std::lround(size.width * magnification_))),
               std::max(1, int(std::lround(size.height * magnification_))));
}

void EditorCanvasView::setMagnification(double m) {
  // Written as a negation so that NaN is refused along with zero and negative values; both
  // mappings divide or multiply by this number.
  if (!(m > 0)) return;
  magnification_ = m;
  resizeToCanvas();
  layoutTextField();
  update();
}

// With magnification 2, scale 2 and a canvas origin of (100, 50), widget position (40, 20) is
// image pixel (140, 70).
Point EditorCanvasView::pixel(QPointF position) const {
  Rect k = session_.editor().canvasRect();
  double s = session_.scale();
  return {position.x() / magnification_ * s + k.origin.x, position.y() / magnification_ * s + k.origin.y};
}

// The inverse of pixel(): image pixel (140, 70) in the same setup maps back to (40, 20). Points
// outside the canvas rect give positions outside the widget.
QPointF EditorCanvasView::widgetPoint(Point p) const {
  Rect k = session_.editor().canvasRect();
  double s = session_.scale();
  return {(p.x - k.origin.x) / s * magnification_, (p.y - k.origin.y) / s * magnification_};
}

// Zooming out widens the reach in the image: at scale 1 and magnification 0.5, the 6 screen pixels
// cover 12 image pixels.
double EditorCanvasView::tolerance() const { return hitTolerance / magnification_ * session_.scale(); }

// Drawing

std::optional<QImage> EditorCanvasView::previewImage() {
  // A copy, so taking the edited text out below leaves the session's document untouched.
  AnnotationDocument document = session_.editor().document();
  // The text being typed shows only in the field, never twice.
  if (editingText_ && editingText_->id) document.remove(*editingText_->id);
  // The key is the whole document without the text being edited, so a repaint that changes only
  // the selection or the crop frame reuses the image.
  if (preview_ && preview_->document == document) return preview_->image;
  std::optional<QImage> image;
  if (document.items.empty()) image = session_.baseImage();
  else image = AnnotationRenderer::render(document, session_.baseImage(), false);
  if (!image) {
    // A failed render drops the old preview; nothing is painted, and the next paint tries again.
    preview_.reset();
    return std::nullopt;
  }
  preview_ = Preview{std::move(document), *image};
  return image;
}

void EditorCanvasView::paintEvent(QPaintEvent*) {
  auto image = previewImage();
  if (!image) return;
  Rect k = session_.editor().canvasRect();
  // Rounded outwards to whole pixels, then clipped to the image; a canvas rect entirely outside
  // the image leaves nothing to draw.
  QRect source = QRectF(k.origin.x, k.origin.y, k.width(), k.height()).toAlignedRect().intersected(image->rect());
  if (source.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(rect()), *image, source);
  painter.setRenderHint(QPainter::Antialiasing);
  drawSelection(painter);
  drawCrop(painter);
}

void EditorCanvasView::drawSelection(QPainter& painter) {
  const AnnotationEditor& editor = session_.editor();
  // The crop tool shows its own frame, and during typing the field stands in for the selected
  // text.
  if (editor.tool() == AnnotationTool::crop || editingText_) return;
  auto item = editor.selectedItem();
  if (!item) return;
  // Arrows get handles only, without the dashed frame.
  if (!std::holds_alternative<ArrowShape>(item->shape)) {
    Rect frame = item->frame(session_.scale(), measurer()).standardized();
    QRectF r(widgetPoint(frame.origin), widgetPoint({frame.maxX(), frame.maxY()}));
    QPen pen(MakerPalette::accent.current(), 1);
    pen.setDashPattern({4, 3});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The margin is added after mapping to widget pixels, so it stays 3 pixels at every zoom.
    painter.drawRect(r.adjusted(-3, -3, 3, 3));
  }
  for (const auto& [handle, point] : item->handles()) drawHandle(painter, widgetPoint(point));
}

void EditorCanvasView::drawHandle(QPainter& painter, QPointF at) {
  painter.setPen(QPen(MakerPalette::accent.current(), 1.5));
  painter.setBrush(MakerPalette::paper.current());
  painter.drawEllipse(at, 4.5, 4.5);
}

void EditorCanvasView::drawCrop(QPainter& painter) {
  const auto& crop = session_.editor().pendingCrop();
  if (!crop) return;
  Rect c = crop->standardized();
  QRectF r(widgetPoint(c.origin), widgetPoint({c.maxX(), c.maxY()}));
  QPainterPath outside;
  // The crop area lies inside both rectangles, so odd-even filling leaves it clear and darkens
  // only what surrounds it.
  outside.setFillRule(Qt::OddEvenFill);
  outside.addRect(QRectF(rect()));
  outside.addRect(r);
  painter.fillPath(outside, QColor(0, 0, 0, 128));

  QPainterPath thirds;
  // For a frame 300 pixels wide the vertical lines fall 100 and 200 pixels from its left edge.
  for (double f : {1.0 / 3, 2.0 / 3}) {
    thirds.moveTo(r.left() + r.width() * f, r.top());
    thirds.lineTo(r.left() + r.width() * f, r.bottom());
    thirds.moveTo(r.left(), r.top() + r.height() * f);
    thirds.lineTo(r.right(), r.top() + r.height() * f);
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.35f), 1));
  painter.drawPath(thirds);
  painter.setPen(QPen(Qt::white, 1.5));
  painter.drawRect(r);
  for (AnnotationHandle handle : rectHandles) drawHandle(painter, widgetPoint(AnnotationGeometry::point(handle, c)));
}

// Pointer

void EditorCanvasView::mousePressEvent(QMouseEvent* event) { press(event, false); }

// Qt delivers the second press of a double click here instead of to mousePressEvent, so it has to
// go through press() too or a quick second click would be lost.
void EditorCanvasView::mouseDoubleClickEvent(QMouseEvent* event) { press(event, true); }

void EditorCanvasView::press(QMouseEvent* event, bool doubleClick) {
  if (event->button() != Qt::LeftButton) return;
  // A press during typing only stores the text; it neither starts another text nor reaches the
  // annotation editor.
  if (textField_) {
    commitTextEditing();
    return;
  }
  setFocus(Qt::MouseFocusReason);
  Point p = pixel(event->position());
  const AnnotationEditor& editor = session_.editor();
  AnnotationTool tool = editor.tool();
  // The text tool reopens an existing text on a single click, the select tool on a double click. A
  // select double click that hits no text goes on as an ordinary press.
  if (tool == AnnotationTool::text || (tool == AnnotationTool::select && doubleClick)) {
    auto hit = editor.document().item(p, tolerance(), measurer());
    if (hit && std::holds_alternative<TextShape>(hit->shape)) {
      beginTextEditing(hit->id);
      return;
    }
    if (tool == AnnotationTool::text) {
      beginTextEditing(p);
      return;
    }
  }
  double t = tolerance();
  session_.edit([&](AnnotationEditor& e) { e.pointerDown(p, t); });
}

void EditorCanvasView::mouseMoveEvent(QMouseEvent* event) {
  if (!session_.editor().isDragging()) return;
  // Keep the pointer in view at the scroll area's edges.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
      scroll->ensureVisible(int(event->position().x()), int(event->position().y()), 1, 1);
      break;
    }
  Point p = pixel(event->position());
  // Read on every move, so pressing or letting go of Shift in mid-drag takes effect with the next
  // movement.
  bool constrained = event->modifiers() & Qt::ShiftModifier;
  session_.edit([&](AnnotationEditor& e) { e.pointerDragged(p, constrained); });
}

void EditorCanvasView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The release that follows a press which only opened or ended typing comes here too, so
  // pointerUp can run without a pointerDown before it.
  session_.edit([](AnnotationEditor& e) { e.pointerUp(); });
}

// Keys

void EditorCanvasView::keyPressEvent(QKeyEvent* event) {
  const AnnotationEditor& editor = session_.editor();
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Return applies the crop with the crop tool and otherwise opens a selected text. With
      // neither, the key is still consumed.
      if (editor.tool() == AnnotationTool::crop) {
        session_.edit([](AnnotationEditor& e) { e.applyCrop(); });
      } else if (auto item = editor.selectedItem(); item && std::holds_alternative<TextShape>(item->shape)) {
        beginTextEditing(item->id);
      }
      return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      session_.edit([](AnnotationEditor& e) { e.deleteSelection(); });
      return;
    case Qt::Key_Escape:
      // Escape works in stages: it first cancels the crop or the selection, and only with neither
      // present does it close the window.
      if (editor.tool() != AnnotationTool::crop && !editor.selectedItem()) {
        window()->close();  // through the close prompt
        return;
      }
      session_.edit([](AnnotationEditor& e) { e.cancel(); });
      return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // One view point, or ten with Shift: at scale 2 that is 2 or 20 image pixels.
      double step = ((modifiers & Qt::ShiftModifier) ? 10 : 1) * session_.scale();
      double dx = event->key() == Qt::Key_Left ? -step : event->key() == Qt::Key_Right ? step : 0;
      double dy = event->key() == Qt::Key_Up ? -step : event->key() == Qt::Key_Down ? step : 0;
      session_.edit([&](AnnotationEditor& e) { e.moveSelection(dx, dy); });
      return;
    }
    default: break;
  }
  // Tool letters count only without these modifiers, which leaves combinations such as Ctrl with a
  // letter to the parent. The keypad modifier is not listed, so keypad characters still match.
  const Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  if (!(modifiers & held)) {
    QByteArray text = event->text().toUtf8();
    if (auto tool = toolForShortcut(std::string_view(text.constData(), std::size_t(text.size())))) {
      session_.edit([&](AnnotationEditor& e) { e.setTool(*tool); });
      return;
    }
  }
  // Lets the parent widgets handle a key that means nothing here.
  event->ignore();
}

// Typing in place

void EditorCanvasView::beginTextEditing(const Uuid& id) {
  auto item = session_.editor().document()[id];
  if (!item) return;
  auto* text = std::get_if<TextShape>(&item->shape);
  if (!text) return;
  session_.edit([&](AnnotationEditor& e) { e.select(id); });
  startTextField(text->string, text->origin, id);
}

void EditorCanvasView::beginTextEditing(Point p) {
  // The origin is in image pixels, so the font size is scaled to match. With a line height of 40,
  // a click at y 100 puts the text's top at 80.
  double s = session_.scale();
  AnnotationTextLayout layout(" ", session_.editor().style().fontSize() * s, measurer());
  session_.edit([](AnnotationEditor& e) { e.select(std::nullopt); });
  // The first line is centred on the click.
  startTextField({}, {p.x, p.y - layout.lineHeight / 2}, std::nullopt);
}

void EditorCanvasView::startTextField(const std::string& string, Point origin, const std::optional<Uuid>& id) {
  // Set before the field is laid out, because layoutTextField does nothing without it. The id also
  // makes previewImage leave this text out; a new text has none.
  editingText_ = EditingText{id, origin};
  auto* field = new QPlainTextEdit(this);
  field->setObjectName(QStringLiteral("EditorTextField"));
  field->setFrameShape(QFrame::NoFrame);
  field->setLineWrapMode(QPlainTextEdit::NoWrap);
  field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field->setAttribute(Qt::WA_TranslucentBackground);
  field->viewport()->setAutoFillBackground(false);
  field->document()->setDocumentMargin(0);
  field->setPlainText(QString::fromStdString(string));
  field->moveCursor(QTextCursor::End);
  textField_ = field;
  styleTextField();
  // The filter and the textChanged connection come after the initial text is set, so filling the
  // field triggers neither; styleTextField has already laid it out.
  field->installEventFilter(this);
  connect(field, &QPlainTextEdit::textChanged, this, [this] { layoutTextField(); });
  field->show();
  field->setFocus(Qt::OtherFocusReason);
  update();
}

void EditorCanvasView::styleTextField() {
  if (!textField_) return;
  double size = session_.editor().style().fontSize() * magnification_;
  QFont font = AnnotationFont::font(size);
  // Sized in pixels of the screen, as the canvas is.
  font.setPointSizeF(size * 72.0 / std::max(1, logicalDpiY()));
  textField_->setFont(font);
  QPalette palette = textField_->palette();
  palette.setColor(QPalette::Text, colorOf(session_.editor().style().color));
  palette.setColor(QPalette::Base, Qt::transparent);
  textField_->setPalette(palette);
  layoutTextField();
}

// Runs on each text change, zoom and restyle, so the field grows with its text and follows its
// origin in the image.
void EditorCanvasView::layoutTextField() {
  if (!textField_ || !editingText_) return;
  double f = session_.editor().style().fontSize();
  std::string text = textField_->toPlainText().toStdString();
  // Measured in view points, hence no scale here. An empty text is measured as a space so that the
  // field keeps the height of a line.
  AnnotationTextLayout layout(text.empty() ? " " : text, f, measurer());
  QPointF v = widgetPoint(editingText_->origin);
  double m = magnification_;
  // The extra font size in width leaves room beyond the last character: a text 100 wide at size 20
  // and magnification 2 gets a field 240 pixels wide.
  textField_->setGeometry(QRectF(v.x() - 2 * m, v.y(), (layout.size.width + f) * m, (layout.size.height + 2) * m)
                              .toAlignedRect());
}

bool EditorCanvasView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != textField_) return QWidget::eventFilter(watched, event);
  // Escape stores the text as Return does. The key is swallowed, so it cannot go on to the canvas,
  // where Escape may close the window.
  if (event->type() == QEvent::KeyPress && endsTyping(static_cast<QKeyEvent*>(event))) {
    commitTextEditing();
    return true;
  }
  if (event->type() == QEvent::FocusOut) {
    auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Another window or a menu coming up leaves the typing as it is.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) commitTextEditing();
  }
  return false;
}

// The field and its state are copied out and cleared before anything else happens. Moving the
// focus, hiding the field or editing the session can lead back here, and such a nested call then
// returns at the first check instead of storing the text twice.
void EditorCanvasView::commitTextEditing() {
  if (!textField_ || !editingText_) return;
  QPlainTextEdit* field = textField_;
  std::string string = field->toPlainText().toStdString();
  EditingText editing = *editingText_;
  textField_ = nullptr;
  editingText_.reset();
  field->removeEventFilter(this);
  // Done before hiding, since Qt would otherwise pass the focus of a hidden widget on to another
  // one.
  if (field->hasFocus()) setFocus(Qt::OtherFocusReason);
  field->hide();
  // This may be running inside the field's own key or focus event, so it must not be deleted on
  // the spot.
  field->deleteLater();
  // An id means an existing text is replaced; without one a new text is added at the remembered
  // origin. An empty string is passed on unchanged in both cases.
  if (editing.id) session_.edit([&](AnnotationEditor& e) { e.setText(string, *editing.id); });
  else session_.edit([&](AnnotationEditor& e) { e.addText(string, editing.origin); });
  update();
}

// Refresh

void EditorCanvasView::updateCursor() {
  switch (session_.editor().tool()) {
    case AnnotationTool::select: setCursor(Qt::ArrowCursor); break;
    case AnnotationTool::text: setCursor(Qt::IBeamCursor); break;
    default: setCursor(Qt::CrossCursor); break;
  }
}

void EditorCanvasView::refresh() {
  AnnotationTool tool = session_.editor().tool();
  if (shownTool_ != tool) {
    // Updated before the commit below, whose session edit may cause another refresh; that one then
    // sees no tool change.
    shownTool_ = tool;
    updateCursor();
    // Switching tools ends the typing.
    commitTextEditing();
  }
  // The colour or font size may have changed while the field is open.
  if (textField_) styleTextField();
  Size size = canvasSize();
  // The callback runs after the resize, so its receiver finds the widget already at the new size.
  if (!(size == shownSize_)) {
    shownSize_ = size;
    resizeToCanvas();
    if (onCanvasSizeChange) onCanvasSizeChange();
  }
  update();
}

}  // namespace pictrove
