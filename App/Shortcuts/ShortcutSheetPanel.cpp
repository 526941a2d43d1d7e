/*
 * Builds and paints a frameless sheet of keyboard shortcuts from a ShortcutSheet, with sections in
 * two columns between a header and a footer. The constructor makes the whole widget tree once and
 * then fixes the size, so a changed sheet needs a new panel. The pinned flag decides both the
 * window flags and whether key and activation events lead to requestClose(), which hands control
 * to onClose. The panel doesn't hide or delete itself; that is left to the callback.
 */
#include "App/Shortcuts/ShortcutSheetPanel.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "App/Shell/MakerPalette.h"
#include "App/Shell/RoundedWindowShape.h"
#include "App/Shell/Symbols.h"

namespace pictrove {

namespace {

// Plain text keeps a title or key such as "<" from being read as markup. The label belongs to its
// parent, and pointDelta is added to the font it starts with: -1 on a 10 point font gives 9.
QLabel* text(const QString& s, const QColor& colour, int pointDelta, bool bold, QWidget* parent) {
  auto* label = new QLabel(s, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() + pointDelta);
  font.setBold(bold);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

QWidget* section(const ShortcutSheet::Section& s, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  column->addWidget(text(QString::fromStdString(s.title), MakerPalette::muted.current(), -1, true, box));
  auto* rows = new QGridLayout;
  rows->setHorizontalSpacing(12);
  rows->setVerticalSpacing(5);
  rows->setColumnStretch(0, 1);
  int r = 0;
  for (const ShortcutSheet::Row& row : s.rows) {
    QLabel* title = text(QString::fromStdString(row.title), MakerPalette::ink.current(), 0, false, box);
    title->setWordWrap(true);
    QLabel* keys = text(QString::fromStdString(row.keys),
                        row.highlighted ? MakerPalette::accent.current() : MakerPalette::body.current(), 0,
                        row.highlighted, box);
    keys->setObjectName(row.highlighted ? QStringLiteral("HighlightedKeys") : QStringLiteral("Keys"));
    rows->addWidget(title, r, 0);
    rows->addWidget(keys, r, 1, Qt::AlignRight | Qt::AlignTop);
    ++r;
  }
  column->addLayout(rows);
  return box;
}

}  // namespace

ShortcutSheetPanel::ShortcutSheetPanel(const ShortcutSheet& sheet, const QString& footer, bool pinned)
    : QWidget(nullptr, pinned ? Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                              : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                    Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      pinned_(pinned) {
  setWindowTitle(tr("Keyboard Shortcuts"));
  setAccessibleName(tr("Keyboard Shortcuts"));
  setAttribute(Qt::WA_TranslucentBackground);
  if (!pinned) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(22, 22, 22, 22);
  stack->setSpacing(14);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  auto* symbol = new QLabel(this);
  symbol->setPixmap(Symbols::icon("keyboard", MakerPalette::accent.current()).pixmap(20, 20));
  header->addWidget(symbol);
  header->addWidget(text(tr("Keyboard Shortcuts"), MakerPalette::ink.current(), 3, true, this));
  header->addStretch();
  stack->addLayout(header);

  auto* columns = new QHBoxLayout;
  columns->setSpacing(28);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  left->setSpacing(14);
  right->setSpacing(14);
  // The editor's section and those after it go to the right column: with A, B, editor, C the left
  // gets A and B, the right editor and C. Without an editor section the left gets them all.
  bool editorReached = false;
  for (const ShortcutSheet::Section& s : sheet.sections) {
    if (s.title == ShortcutSheet::editorTitle) editorReached = true;
    (editorReached ? right : left)->addWidget(section(s, this));
  }
  left->addStretch();
  right->addStretch();
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  stack->addLayout(columns);
  QLabel* foot = text(footer, MakerPalette::muted.current(), -1, false, this);
  foot->setObjectName(QStringLiteral("SheetFooter"));
  stack->addWidget(foot);
  setFixedWidth(760);
  // The width is fixed first, as the height of wrapped titles depends on it; the height found here
  // is then fixed too.
  adjustSize();
  // The whole size fixed, which a desktop that tiles other windows floats.
  setFixedHeight(height());
}

// onClose is emptied before it is called, so a focus loss caused by the closing itself finds
// nothing to call a second time. The callback runs from a local variable, and no member is touched
// after it.
void ShortcutSheetPanel::requestClose() {
  if (auto done = std::exchange(onClose, nullptr)) done();
}

void ShortcutSheetPanel::keyPressEvent(QKeyEvent* event) {
  // Any key, Escape too, closes a pinned sheet; modifiers alone don't.
  if (pinned_ && !event->text().isNull() && event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift &&
      event->key() != Qt::Key_Alt && event->key() != Qt::Key_Meta && event->key() != Qt::Key_Super_L &&
      event->key() != Qt::Key_Super_R) {
    requestClose();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Activation can change before the sheet has ever been active; hadFocus_ keeps that from closing
// it, so only a loss after a gain counts.
void ShortcutSheetPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !pinned_) return;
  if (isActiveWindow()) hadFocus_ = true;
  else if (hadFocus_) requestClose();
}

void ShortcutSheetPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RoundedWindowShape::apply(*this, radius);
}

void ShortcutSheetPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The half pixel inset puts the middle of the 1 pixel pen on pixel centres, so the border isn't
  // cut at the edge: at 760 wide it runs from 0.5 to 759.5.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.fillPath(shape, MakerPalette::canvas.current());
  QColor border = MakerPalette::rule.current();
  border.setAlphaF(0.6);
  painter.setPen(QPen(border, 1));
  painter.drawPath(shape);
}

}  // namespace pictrove
