/*
 * Paints one History tile and turns mouse releases on it into signals. A paint finds the entry by
 * its row, takes the picture from the thumbnails or asks for a load, and then draws frame,
 * picture, hover buttons, border and text from top to bottom. The button rectangles are not
 * stored: painting and hit testing each work them out through `buttons`, so both must pass the
 * same tile rectangle, kind and font. The delegate carries out no action itself; it reports the
 * row, and whoever listens looks the entry up and acts.
 */
#include "App/History/HistoryTileDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "App/History/HistoryListModel.h"
#include "App/History/HistoryThumbnails.h"
#include "App/History/HistoryTileText.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"

namespace pictrove {

namespace {

// 132 + 2 * 5 = 142 pixels. The text starts textGap, 6 pixels, below that, so 148 below the tile's
// top.
constexpr int frameHeight = HistoryTileDelegate::pictureHeight + 2 * HistoryTileDelegate::margin;

QFont nameFont(QFont font) {
  font.setWeight(QFont::Medium);
  return font;
}

QFont captionFont(QFont font) {
  font.setPointSizeF(font.pointSizeF() * 0.85);
  return font;
}

QFont buttonFont(QFont font) {
  font = captionFont(font);
  font.setWeight(QFont::DemiBold);
  return font;
}

QPainterPath rounded(const QRectF& rect, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

// The overload with an error code answers false where a path can't be checked, instead of throwing
// out of a paint.
bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

const char* symbolOf(HistoryTileAction action) {
  switch (action) {
    case HistoryTileAction::copy: return "doc.on.doc";
    case HistoryTileAction::edit: return "pencil.tip.crop.circle";
    case HistoryTileAction::open: return "play.rectangle";
    case HistoryTileAction::reveal: return "folder";
    case HistoryTileAction::remove: return "trash";
  }
  // Reached only by a value outside the enum. With no default above, the compiler can warn when a
  // new action lacks its symbol.
  return "";
}

}  // namespace

HistoryTileDelegate::HistoryTileDelegate(const HistoryListModel& list, HistoryThumbnails& thumbnails, AppPaths paths,
                                         QObject* parent)
    : QStyledItemDelegate(parent), list_(list), thumbnails_(thumbnails), paths_(std::move(paths)) {}

QString HistoryTileDelegate::title(HistoryTileAction action) {
  switch (action) {
    case HistoryTileAction::open: return tr("Open");
    case HistoryTileAction::edit: return tr("Edit");
    case HistoryTileAction::copy: return tr("Copy");
    case HistoryTileAction::reveal: return tr("Show in Folder");
    case HistoryTileAction::remove: return tr("Delete\u2026");
  }
  return {};
}

int HistoryTileDelegate::tileHeight(const QFont& font) {
  // Room for a name on two lines, then the date and the place on one each.
  return frameHeight + textGap + 2 * QFontMetrics(nameFont(font)).height() + 1 +
         2 * QFontMetrics(captionFont(font)).height();
}

// Doesn't look at the index: the grid is set to uniform item sizes, so one answer has to hold for
// each tile.
QSize HistoryTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {width_, tileHeight(option.font)};
}

// Copy and the second button share a row and Show in Folder sits centred below, the whole block
// centred on the picture. In a tile 220 wide at 0, 0 the picture's centre is 109, 70. With buttons
// 22 high the block is 22 + 6 + 22 = 50 high, so the first row starts at y = 45 and the second at
// 73.
std::vector<std::pair<HistoryTileAction, QRect>> HistoryTileDelegate::buttons(const QRect& tile, CaptureKind kind,
                                                                              const QFont& font) {
  QFontMetrics metrics(buttonFont(font));
  auto sized = [&](HistoryTileAction action) {
    // 16 is the padding of 8 at either end, 14 the symbol and 4 the gap after it. `paint` places
    // symbol and title by the same numbers, so change them together or the title is cut or off
    // centre.
    return QSize(metrics.horizontalAdvance(title(action)) + 16 + 14 + 4, metrics.height() + 8);
  };
  HistoryTileAction second = kind == CaptureKind::screenshot ? HistoryTileAction::edit : HistoryTileAction::open;
  QSize copy = sized(HistoryTileAction::copy), other = sized(second), reveal = sized(HistoryTileAction::reveal);
  constexpr int spacing = 6;
  int rowWidth = copy.width() + spacing + other.width();
  int height = copy.height() + spacing + reveal.height();
  QRect picture(tile.left() + margin, tile.top() + margin, tile.width() - 2 * margin, pictureHeight);
  int top = picture.center().y() - height / 2;
  int left = picture.center().x() - rowWidth / 2;
  return {{HistoryTileAction::copy, QRect(QPoint(left, top), copy)},
          {second, QRect(QPoint(left + copy.width() + spacing, top), other)},
          {HistoryTileAction::reveal,
           QRect(QPoint(picture.center().x() - reveal.width() / 2, top + copy.height() + spacing), reveal)}};
}

void HistoryTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // A row past the model's end draws nothing, so `entry` is not asked for one.
  if (!index.isValid() || index.row() >= list_.rowCount()) return;
  const HistoryEntry& entry = list_.entry(index.row());
  const QImage* image = thumbnails_.image(entry.id);
  // A tile is painted again and again while its picture loads, so the check for a running load
  // keeps it from asking each time.
  if (!image && !thumbnails_.isLoading(entry.id)) {
    // Painting means the tile is on screen: that is when it asks.
    auto& thumbnails = const_cast<HistoryThumbnails&>(thumbnails_);
    thumbnails.load(entry, entry.existingURL(fileExists));
  }
  bool hovering = option.state & QStyle::State_MouseOver;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);

  QRect tile = option.rect;
  QRectF frame(tile.left() + 0.5, tile.top() + 0.5, tile.width() - 1, frameHeight - 1);
  QColor glass = MakerPalette::canvas.current();
  glass.setAlphaF(0.35);
  painter->fillPath(rounded(frame, 14), glass);

  QRectF picture(tile.left() + margin, tile.top() + margin, tile.width() - 2 * margin, pictureHeight);
  // A second save, inside the first, for the clip alone. It holds picture, badge and buttons
  // within the rounded picture; the restore after them must come before the border and the text,
  // which lie outside it.
  painter->save();
  painter->setClipPath(rounded(picture, 10));
  painter->fillRect(picture, QColor(0, 0, 0, 10));
  if (image) {
    // Fits the whole image inside the picture without cropping: 1920 x 1080 in 210 x 132 becomes
    // about 210 x 118, with bands above and below. Smaller images are scaled up likewise.
    QSizeF fitted = QSizeF(image->size()).scaled(picture.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), fitted);
    target.moveCenter(picture.center());
    painter->drawImage(target, *image);
  } else {
    QIcon placeholder = Symbols::icon(entry.kind == CaptureKind::recording ? "film" : "photo",
                                      MakerPalette::muted.current());
    QRect at(0, 0, 40, 40);
    at.moveCenter(picture.center().toPoint());
    placeholder.paint(painter, at);
  }
  // The badge sits at the centre, where the buttons go, so it gives way while the pointer is over
  // the tile.
  if (entry.kind == CaptureKind::recording && !hovering) {
    QRectF badge(0, 0, 30, 30);
    badge.moveCenter(picture.center());
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 115));
    painter->drawEllipse(badge);
    Symbols::icon("play.circle.fill", Qt::white).paint(painter, badge.toRect());
  }
  if (hovering) {
    painter->fillRect(picture, QColor(0, 0, 0, 102));
    painter->setFont(buttonFont(option.font));
    for (const auto& [action, rect] : buttons(tile, entry.kind, option.font)) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(MakerPalette::action.current());
      painter->drawRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
      QColor ink = MakerPalette::actionInk.current();
      QRect symbol(rect.left() + 8, rect.center().y() - 7, 14, 14);
      Symbols::icon(symbolOf(action), ink).paint(painter, symbol);
      painter->setPen(ink);
      painter->drawText(rect.adjusted(8 + 14 + 4, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, title(action));
    }
  }
  painter->restore();

  // Calling an empty std::function throws, so a delegate without the hook counts nothing as
  // picked.
  const bool picked = isPicked && isPicked(entry.id);
  QColor border = hovering || picked ? MakerPalette::accent.current() : MakerPalette::rule.current();
  if (!hovering && !picked) border.setAlphaF(0.6);
  // A pick outranks the pointer: 3 pixels for a picked tile even while hovered, else 2 for hover
  // and 1 at rest.
  qreal width = picked ? 3 : hovering ? 2 : 1;
  painter->setPen(QPen(border, width));
  painter->setBrush(Qt::NoBrush);
  // A pen draws half its width to either side of the path. Moving the path in by that half, 1.5
  // for a width of 3, makes a thicker border grow inward and stay within the frame.
  painter->drawPath(rounded(frame.adjusted(width / 2, width / 2, -width / 2, -width / 2), 14));
  if (picked) {
    // The pick mark: a check on an accent disc in the top-trailing corner.
    constexpr qreal side = 22;
    QRectF disc(frame.right() - 8 - side, frame.top() + 8, side, side);
    painter->setPen(Qt::NoPen);
    painter->setBrush(MakerPalette::accent.current());
    painter->drawEllipse(disc);
    QPainterPath check;
    check.moveTo(disc.left() + side * 0.28, disc.top() + side * 0.52);
    check.lineTo(disc.left() + side * 0.44, disc.top() + side * 0.68);
    check.lineTo(disc.left() + side * 0.74, disc.top() + side * 0.34);
    // Ink made for the accent, so the check reads on the light dark-mode accent too.
    painter->setPen(QPen(MakerPalette::accentInk.current(), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(check);
  }

  // Height 0, as only its left, top and width are used; `y` runs down from its top line by line.
  QRect text(tile.left() + 4, tile.top() + frameHeight + textGap, tile.width() - 8, 0);
  QFont name = nameFont(option.font);
  QFontMetrics nameMetrics(name);
  painter->setFont(name);
  painter->setPen(MakerPalette::ink.current());
  int y = text.top();
  // One or two lines. After a single one the caption moves up and the spare height stays empty at
  // the tile's bottom.
  for (const QString& line : HistoryTileText::nameLines(entry, nameMetrics, text.width())) {
    painter->drawText(QRect(text.left(), y, text.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += nameMetrics.height();
  }
  QFont caption = captionFont(option.font);
  QFontMetrics captionMetrics(caption);
  painter->setFont(caption);
  painter->setPen(MakerPalette::muted.current());
  y += 1;
  for (const QString& line : HistoryTileText::detailLines(entry, paths_, captionMetrics, text.width())) {
    painter->drawText(QRect(text.left(), y, text.width(), captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      line);
    y += captionMetrics.height();
  }
  painter->restore();
}

// Acts on the release of the left button and answers true only when it has emitted a signal. The
// Ctrl test comes before the buttons, so a Ctrl-click on Copy picks the tile and copies nothing.
// Where picking isn't possible, a Ctrl-click falls through to the buttons like a plain click.
bool HistoryTileDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonRelease || !index.isValid()) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  const HistoryEntry& entry = list_.entry(index.row());
  if ((mouse->modifiers() & Qt::ControlModifier) && canPick && canPick(entry)) {
    Q_EMIT pickRequested(index.row());
    return true;
  }
  for (const auto& [action, rect] : buttons(option.rect, entry.kind, option.font)) {
    if (!rect.contains(mouse->position().toPoint())) continue;
    Q_EMIT actionRequested(index.row(), action);
    return true;
  }
  return false;
}

}  // namespace pictrove
