/*
 * Draws the palette and turns typing and pointer moves into changes of one PaletteState, which the
 * view and its row model both refer to. An edit goes to the state, whose queryChanged callback
 * makes the model copy the newly ranked rows, swaps the list for the no-match line when there are
 * none, and puts the highlight back. A pointer move or click sets the state's selection, and its
 * selectionChanged callback moves the highlight. The delegate measures and paints rows through one
 * layout function, so the height it asks for fits the words it draws.
 */
#include "App/Palette/CommandPaletteView.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "App/Palette/PalettePanel.h"
#include "App/Palette/PaletteState.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"

namespace pictrove {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// Rows are as tall as their words need at the list's width: a title or an
// explanation that doesn't fit on one line wraps, never cut.
class RowDelegate final : public QStyledItemDelegate {
 public:
  // The list is also the parent, which is what frees the delegate: a view doesn't own the delegate
  // it is given.
  explicit RowDelegate(QListView* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int width = rowWidth();
    // The row's height isn't known yet, so the rectangle has none; only its width decides the
    // wrapping, and linesOf centres nothing in a rectangle of negative height.
    const Lines lines = linesOf(option.font, index, QRect(0, 0, width, 0).adjusted(10, 7, -10, -7));
    // 14 is the padding of 7 above and below, and the 1 further on is the gap linesOf leaves
    // before the explanation. A title of 18 and an explanation of 15 give 18 + 14 + 15 + 1 = 48,
    // and paint's inner rectangle is then 34 tall, exactly 18 + 1 + 15.
    int h = lines.title.height() + 14;
    if (!lines.reason.isEmpty()) h += lines.reason.height() + 1;
    return {width, h};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The view hands the same painter to row after row, so pen, font and hints are restored at the
    // end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    bool selected = option.state & QStyle::State_Selected;
    bool enabled = index.data(PaletteRows::enabled).toBool();
    // A row that can't run reads in the quieter colours, never faded: its
    // words keep their contrast, and chosen it sits on the selection colour
    // rather than the action colour that says Return runs it.
    QRect r = option.rect;
    if (selected) {
      QPainterPath back;
      back.addRoundedRect(QRectF(r), 10, 10);
      painter->fillPath(back, enabled ? MakerPalette::action.current() : MakerPalette::selection.current());
    }
    QColor ink, quiet, symbolColor;
    if (selected && enabled) {
      // On the action colour everything takes the one ink meant for it; the quieter tones are for
      // the other backgrounds.
      ink = quiet = symbolColor = MakerPalette::actionInk.current();
    } else if (selected) {
      ink = MakerPalette::ink.current();
      quiet = symbolColor = MakerPalette::body.current();
    } else if (enabled) {
      ink = MakerPalette::ink.current();
      quiet = MakerPalette::muted.current();
      symbolColor = MakerPalette::accent.current();
    } else {
      ink = quiet = symbolColor = MakerPalette::muted.current();
    }
    QRect inner = r.adjusted(10, 7, -10, -7);
    const Lines lines = linesOf(option.font, index, inner);
    QIcon icon = Symbols::icon(index.data(PaletteRows::symbol).toString().toStdString(), symbolColor);
    // The 16 pixel symbol stands 3 in from the left of a 22 pixel column, centred on the whole
    // row, however many lines the words take.
    icon.paint(painter, QRect(inner.left() + 3, inner.center().y() - 8, 16, 16));
    painter->setFont(option.font);
    painter->setPen(ink);
    painter->drawText(lines.title, textFlags, index.data(Qt::DisplayRole).toString());
    if (!lines.reason.isEmpty()) {
      painter->setFont(caption(option.font));
      painter->setPen(quiet);
      painter->drawText(lines.reason, textFlags, index.data(PaletteRows::reason).toString());
    }
    QString shortcut = index.data(PaletteRows::shortcut).toString();
    if (!shortcut.isEmpty()) {
      QFontMetrics fm(option.font);
      int shortcutWidth = fm.horizontalAdvance(shortcut);
      painter->setFont(option.font);
      painter->setPen(quiet);
      // Uses the title's font, the one linesOf measured when it kept this room free; another font
      // here could run into the title.
      painter->drawText(QRect(inner.right() - shortcutWidth, inner.top(), shortcutWidth, inner.height()),
                        Qt::AlignRight | Qt::AlignVCenter, shortcut);
    }
    painter->restore();
  }

 private:
  // Shared by measuring and drawing: with different flags the text could wrap differently from the
  // height reserved for it.
  static constexpr int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

  // Where the title and the explanation go inside a row's padded rectangle,
  // each as tall as its wrapped lines; a lone title sits in the middle.
  struct Lines {
    QRect title, reason;
  };
  static Lines linesOf(const QFont& font, const QModelIndex& index, const QRect& inner) {
    // 22 for the symbol's column and 10 for the gap after it.
    const int x = inner.left() + 22 + 10;
    QString shortcut = index.data(PaletteRows::shortcut).toString();
    QFontMetrics fm(font);
    // A shortcut takes its own width and 8 pixels of air from the words. In a row 500 wide, inner
    // runs from 10 to 489 and x is 42, so the words get 448 pixels alone, or 400 beside a shortcut
    // 40 wide.
    int right = inner.right() - (shortcut.isEmpty() ? 0 : fm.horizontalAdvance(shortcut) + 8);
    // The + 1 is there because QRect's right edge is its last pixel. The floor of eight average
    // characters keeps the wrapping width positive when the list is very narrow or the shortcut
    // very long.
    const int width = std::max(right - x + 1, fm.averageCharWidth() * 8);
    auto height = [width](const QFont& f, const QString& text) {
      // The box is far taller than any row, so only the width limits the text.
      return QFontMetrics(f).boundingRect(0, 0, width, 1 << 20, textFlags, text).height();
    };
    Lines lines;
    // At least one line tall, even for an empty title.
    const int titleHeight = std::max(fm.height(), height(font, index.data(Qt::DisplayRole).toString()));
    lines.title = QRect(x, inner.top(), width, titleHeight);
    const QString reason = index.data(PaletteRows::reason).toString();
    if (reason.isEmpty()) {
      // Only paint passes a rectangle tall enough to get here, when the row is higher than its
      // title; the title then moves down by half the spare height.
      if (inner.height() > titleHeight) lines.title.moveTop(inner.top() + (inner.height() - titleHeight) / 2);
      return lines;
    }
    const QFont small = caption(font);
    // bottom() is the title's last pixel, so + 2 leaves one empty pixel between the two texts.
    lines.reason = QRect(x, lines.title.bottom() + 2, width, std::max(QFontMetrics(small).height(), height(small, reason)));
    return lines;
  }

  // The width a row has: the list's, less the spacing on either side.
  int rowWidth() const { return std::max(0, list_->viewport()->width() - 2 * list_->spacing()); }

  static QFont caption(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
  }

  QListView* list_;
};

}  // namespace

PaletteRows::PaletteRows(PaletteState& state, QObject* parent) : QAbstractListModel(parent), state_(state) {
  // A copy of the ranking, so the rows stay put between resets while the view asks for them one by
  // one.
  rows_ = state_.ranked();
}

int PaletteRows::rowCount(const QModelIndex& parent) const {
  // A flat list: rows have no children, which the model tells by answering 0 for any valid parent.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant PaletteRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const PaletteItem& item = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return text(item.title);
    case reason: {
      // What the row does where its title needs it, then why it can't run.
      QStringList lines;
      if (item.action.explanation) lines << QString::fromUtf8(item.action.explanation->data(), qsizetype(item.action.explanation->size()));
      if (item.availability.kind == ActionAvailability::Kind::disabled) lines << text(item.availability.reason);
      return lines.join(QLatin1Char(' '));
    }
    // No shortcut becomes an empty string, which the delegate takes as nothing to draw and no room
    // to keep.
    case shortcut: return text(state_.shortcut(item).value_or(std::string()));
    case enabled: return item.availability.isEnabled();
    case symbol: return text(item.action.symbol);
    default: return {};
  }
}

void PaletteRows::reload() {
  // The rows may change in number and order alike, so the whole model is reset. That clears the
  // list's current row, and the caller has to set it again.
  beginResetModel();
  rows_ = state_.ranked();
  endResetModel();
}

CommandPaletteView::CommandPaletteView(PaletteState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("CommandPaletteView"));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, MakerPalette::paper.current());
  colours.setColor(QPalette::Base, MakerPalette::paper.current());
  colours.setColor(QPalette::Text, MakerPalette::ink.current());
  colours.setColor(QPalette::WindowText, MakerPalette::ink.current());
  colours.setColor(QPalette::PlaceholderText, MakerPalette::muted.current());
  colours.setColor(QPalette::Highlight, MakerPalette::action.current());
  setPalette(colours);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* search = new QHBoxLayout;
  search->setContentsMargins(16, 14, 16, 8);
  search->setSpacing(10);
  auto* symbol = new QLabel;
  symbol->setPixmap(Symbols::icon("command", MakerPalette::accent.current()).pixmap(20, 20));
  search->addWidget(symbol);
  field_ = new QLineEdit;
  field_->setObjectName(QStringLiteral("paletteSearch"));
  field_->setPlaceholderText(tr("Search actions"));
  field_->setAccessibleName(tr("Search actions"));
  field_->setFrame(false);
  QFont big = field_->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  field_->setFont(big);
  search->addWidget(field_);
  column->addLayout(search);

  auto* subject = new QHBoxLayout;
  subject->setContentsMargins(14, 0, 14, 8);
  chip_ = new QLabel;
  chip_->setObjectName(QStringLiteral("paletteSubject"));
  chip_->setTextFormat(Qt::PlainText);
  QFont small = chip_->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  chip_->setFont(small);
  chip_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px; padding: 3px 8px; }")
                           .arg(MakerPalette::body.current().name(), MakerPalette::canvas.current().name()));
  subject->addWidget(chip_);
  subject->addStretch();
  column->addLayout(subject);

  // Adds a line one pixel high at the column's present end, so where it is called decides where
  // the line lies.
  auto divider = [column] {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, MakerPalette::rule.current());
    line->setPalette(p);
    column->addWidget(line);
  };
  divider();

  rows_ = new PaletteRows(state_, this);
  list_ = new QListView;
  list_->setObjectName(QStringLiteral("paletteRows"));
  list_->setModel(rows_);
  list_->setItemDelegate(new RowDelegate(list_));
  list_->setFrameShape(QFrame::NoFrame);
  // rowWidth subtracts this spacing on both sides, so the delegate follows when it changes.
  list_->setSpacing(1);
  list_->setStyleSheet(QStringLiteral("QListView { padding: 6px; background: transparent; }"));
  // Without tracking, moves arrive only while a button is down, and hovering would select nothing.
  list_->setMouseTracking(true);
  // The focus stays in the search field, so typing goes on after a click on a row.
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Wrapped rows are laid out again when the width changes, as it does when
  // the scroll bar comes or goes.
  list_->setResizeMode(QListView::Adjust);
  // Mouse events of a scroll area go to its viewport, not to the list itself.
  list_->viewport()->installEventFilter(this);
  column->addWidget(list_, 1);
  empty_ = new QLabel;
  empty_->setObjectName(QStringLiteral("paletteEmpty"));
  // The line quotes the query, so typed markup must show as it was typed.
  empty_->setTextFormat(Qt::PlainText);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  QPalette mutedText = empty_->palette();
  mutedText.setColor(QPalette::WindowText, MakerPalette::muted.current());
  empty_->setPalette(mutedText);
  // The list and this line have the same stretch and only one is visible at a time, so either
  // fills the space between the dividers.
  column->addWidget(empty_, 1);
  divider();

  auto* hints = new QLabel(tr("Arrow keys to choose, Return to run, Esc to close"));
  hints->setObjectName(QStringLiteral("paletteHints"));
  hints->setFont(small);
  hints->setPalette(mutedText);
  hints->setContentsMargins(16, 8, 16, 8);
  column->addWidget(hints);

  // textEdited reports the user's edits only; text set from code would not reach the state.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& query) { state_.setQuery(query.toStdString()); });
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
    // The selection comes first, since runSelected runs the state's row, not the clicked one. They
    // can differ when the list scrolled under a resting pointer.
    state_.setSelection(index.row());
    state_.runSelected();
  });
  // The state has one slot for each callback, so it serves one view at a time, and it must not
  // change once that view is gone.
  state_.queryChanged = [this] { queryChanged(); };
  state_.selectionChanged = [this] { selectionChanged(); };
  // Fills in the list or the no-match line for the query the state starts with.
  queryChanged();
  selectionChanged();
  // Waits for the event loop, so the focus is asked for after construction. With the field as
  // context, the call is dropped if the field goes first.
  QTimer::singleShot(0, field_, [field = field_] { field->setFocus(Qt::OtherFocusReason); });
}

void CommandPaletteView::queryChanged() {
  rows_->reload();
  bool none = rows_->rowCount() == 0;
  list_->setVisible(!none);
  empty_->setVisible(none);
  empty_->setText(tr("No actions match \u201C%1\u201D.").arg(QString::fromStdString(state_.query())));
  // The reset lost the highlight, and setQuery's own setSelection(0) says nothing when row 0 was
  // already selected, so it is put back here. If row 5 was selected and only 3 rows remain, this
  // does nothing and setSelection(0) then brings the highlight.
  selectionChanged();
}

void CommandPaletteView::selectionChanged() {
  QModelIndex index = rows_->index(state_.selection(), 0);
  // Without rows, or with a selection past the end, there is nothing to highlight.
  if (!index.isValid()) return;
  list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  list_->scrollTo(index);
}

bool CommandPaletteView::eventFilter(QObject* watched, QEvent* event) {
  // The pointer selects the row it moves onto. A row that scrolls under a
  // pointer at rest is not chosen: the arrow keys keep the selection.
  if (watched == list_->viewport() && event->type() == QEvent::MouseMove) {
    const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
    // Compared in screen coordinates, which scrolling the rows doesn't change. The far-off
    // starting value makes the first move count.
    if (at != pointer_) {
      pointer_ = at;
      QModelIndex index = list_->indexAt(list_->viewport()->mapFromGlobal(at.toPoint()));
      // Between or below the rows the last selection stays.
      if (index.isValid()) state_.setSelection(index.row());
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CommandPaletteView::resizeEvent(QResizeEvent* event) {
  // The chip gets its text only through here, since the room for it depends on the width.
  QWidget::resizeEvent(event);
  elideSubject();
}

// 28 is the subject row's margins of 14 on each side and 16 the chip's padding of 8 on each side:
// a view 560 wide leaves 516 for the words.
void CommandPaletteView::elideSubject() {
  QFontMetrics fm(chip_->font());
  // The middle goes, so the start and the end of a file name stay.
  chip_->setText(fm.elidedText(QString::fromStdString(state_.subject()), Qt::ElideMiddle, width() - 28 - 16));
  chip_->setToolTip(QString::fromStdString(state_.subject()));
}

void CommandPaletteView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  // Inset by half a pixel, so the one pixel border falls on whole pixels and isn't cut off at the
  // edge. The radius is the one the panel's window shape uses.
  outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), PalettePanel::radius, PalettePanel::radius);
  painter.fillPath(outline, MakerPalette::paper.current());
  QColor border = MakerPalette::rule.current();
  border.setAlphaF(0.6);
  painter.setPen(QPen(border, 1));
  painter.drawPath(outline);
}

}  // namespace pictrove
