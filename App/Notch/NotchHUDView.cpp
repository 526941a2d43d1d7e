/*
 * Turns the model's mode and size into painting, child widgets and a window mask, and passes
 * pointer, click and drag events to callbacks that may be empty. A model change or a resize runs
 * modelChanged, which places the buttons and the tray, masks the window to the outline and asks
 * for a repaint. paintEvent then fills that same outline and draws the mode's content inside it.
 * While recording, a timer adds repaints so the elapsed time moves on. Drag events also go to
 * drags_, because a drop may arrive before its files have been read.
 */
#include "App/Notch/NotchHUDView.h"

#include <cmath>

#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include "App/Notch/NotchRecorder.h"
#include "App/Shell/MakerPalette.h"
#include "Core/Recording/ElapsedTime.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/Rounding.h"

namespace pictrove {

namespace {

using Mode = NotchHUDModel::Mode;

// Width of the slot at each end of the notch row. The time and the percentage may start 40 pixels
// further left than theirs.
constexpr int wingItemWidth = 50;

// One capture of the tray: its picture, a click to open, a drag to take it out.
class TrayTile final : public QToolButton {
 public:
  // The tile keeps its own copy of the item, so it stays valid after the model replaces its tray.
  TrayTile(NotchTrayItem item, NotchHUDModel& hud, QWidget* parent) : QToolButton(parent), item_(std::move(item)), hud_(hud) {
    setObjectName(QStringLiteral("trayTile"));
    setFixedSize(90, 66);
    setFocusPolicy(Qt::NoFocus);
    QString name = QString::fromStdString(FilePath::lastComponent(item_.entry.path));
    // A file name is never markup.
    setToolTip(name.toHtmlEscaped());
    // Accessible names are plain text, so this one goes in unescaped.
    setAccessibleName(name);
  }
  const NotchTrayItem& item() const { return item_; }

 protected:
  void enterEvent(QEnterEvent* event) override {
    hud_.setHoveredTrayPath(item_.entry.path);
    QToolButton::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    // A later tile's enter may have come first.
    if (hud_.hoveredTrayPath() == item_.entry.path) hud_.setHoveredTrayPath(std::nullopt);
    QToolButton::leaveEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return QToolButton::mouseMoveEvent(event);
    // The press has already put the button down. Raising it here keeps the end of the drag from
    // counting as a click that opens the capture.
    setDown(false);
    auto* data = new QMimeData;
    QString path = QString::fromStdString(item_.entry.path);
    // If the file has gone since the tray was filled, the drag still runs but carries no URL.
    if (QFile::exists(path)) data->setUrls({QUrl::fromLocalFile(path)});
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath glass;
    glass.addRoundedRect(outer, 12, 12);
    painter.fillPath(glass, QColor(255, 255, 255, underMouse() ? 60 : 35));
    QRectF inner = outer.adjusted(3, 3, -3, -3);
    QPainterPath clip;
    clip.addRoundedRect(inner, 9, 9);
    painter.setClipPath(clip);
    // The inner area is 83 by 59. A 200 by 100 thumbnail is scaled to 118 by 59 and centred, so
    // the clip takes 17.5 off each side.
    if (item_.thumbnail && !item_.thumbnail->isNull()) {
      // Filling the tile, the overflow cropped.
      QSizeF size = QSizeF(item_.thumbnail->size()).scaled(inner.size(), Qt::KeepAspectRatioByExpanding);
      painter.drawImage(QRectF(inner.center() - QPointF(size.width() / 2, size.height() / 2), size), *item_.thumbnail);
    } else {
      painter.setPen(QColor(255, 255, 255, 150));
      painter.drawText(inner, Qt::AlignCenter,
                       item_.entry.kind == CaptureKind::recording ? QObject::tr("film") : QObject::tr("photo"));
    }
  }

 private:
  NotchTrayItem item_;
  NotchHUDModel& hud_;
};

QString elapsedText(double seconds) { return QString::fromStdString(ElapsedTime::format(seconds)); }

}  // namespace

// The recorder is a reference to the caller's pointer, not a copy of it, so one set after
// construction is seen at the next read. That pointer variable must outlive the view, and so must
// the model.
NotchHUDView::NotchHUDView(NotchHUDModel& hud, NotchRecorder* const& recorder, Actions actions, DropReader& drops,
                           QWidget* parent)
    : QWidget(parent), hud_(hud), recorder_(recorder), actions_(std::move(actions)), drags_(drops) {
  setAcceptDrops(true);
  setMouseTracking(true);
  auto button = [this](const char* name) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->hide();
    return b;
  };
  stop_ = button("stop");
  stop_->setText(tr("Stop"));
  stop_->setToolTip(tr("Stop and save the recording"));
  stop_->setStyleSheet(QStringLiteral("QPushButton { background: #c62828; color: white; border: none; border-radius: 10px;"
                                      " padding: 3px 12px; font-weight: 600; }"));
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (actions_.stop) actions_.stop();
  });
  pause_ = button("pause");
  pause_->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,40); color: white; border: none;"
                                       " border-radius: 10px; padding: 3px 12px; font-weight: 600; }"));
  connect(pause_, &QPushButton::clicked, this, [this] {
    if (actions_.togglePause) actions_.togglePause();
  });
  tray_ = new QWidget(this);
  tray_->setObjectName(QStringLiteral("tray"));
  trayRow_ = new QHBoxLayout(tray_);
  trayRow_->setContentsMargins(0, 0, 0, 0);
  trayRow_->setSpacing(8);
  tray_->hide();

  // The tick only asks for a repaint. The time is read from the recorder while painting, so a late
  // tick adds no error.
  clock_.setInterval(500);
  connect(&clock_, &QTimer::timeout, this, [this] { update(); });
  connect(&hud_, &NotchHUDModel::changed, this, [this] { modelChanged(); });
  // The model sends no signal for the state it already holds, so it is taken up once by hand. The
  // buttons and the tray must exist by now.
  modelChanged();
}

// The first number, 0 at idle and 6 in the other modes, equals what paintContent takes off each
// side of the shape in those modes.
NotchShape NotchHUDView::shape(Mode mode) {
  switch (mode) {
    case Mode::idle: return {0, 8};
    case Mode::recording:
    case Mode::compressing: return {6, 12};
    case Mode::recordingControls:
    case Mode::dropTarget:
    case Mode::capture:
    case Mode::tray: return {6, 22};
  }
  // Reached only by a value outside the enum. With no default case above, the compiler can warn
  // when a new mode is not handled.
  return {0, 8};
}

QString NotchHUDView::percentage(double fraction) {
  // Only finite values are clamped, so 1.7 gives 100% while infinity and NaN give 0%.
  double percent = std::isfinite(fraction) ? Rounding::clamped(fraction, 0.0, 1.0) * 100 : 0;
  return tr("%1%").arg(Rounding::roundedInt(percent));
}

// Rounds the model's size to whole pixels once, for painting, mask and child widgets alike. In a
// view 301 wide, a shape 200 wide starts at 50 and leaves 51 on the right.
QRect NotchHUDView::shapeRect() const {
  int w = int(std::lround(hud_.size().width)), h = int(std::lround(hud_.size().height));
  return QRect((width() - w) / 2, 0, w, h);
}

// The signal doesn't say what changed, so this runs in full each time and has to bear being
// repeated with nothing new.
void NotchHUDView::modelChanged() {
  Mode mode = hud_.mode();
  bool recordingWings = mode == Mode::recording || mode == Mode::recordingControls;
  // Starting a running timer would begin its interval anew, and frequent model changes could then
  // hold back the tick.
  if (recordingWings && !clock_.isActive()) clock_.start();
  if (!recordingWings) clock_.stop();

  QRect shape = shapeRect();
  int notch = int(std::lround(hud_.notchHeight()));
  bool controls = mode == Mode::recordingControls;
  stop_->setVisible(controls);
  pause_->setVisible(controls);
  if (controls) {
    bool paused = recorder_ != nullptr && recorder_->isPaused();
    pause_->setText(paused ? tr("Resume") : tr("Pause"));
    pause_->setToolTip(paused ? tr("Keep recording") : tr("Pause the recording"));
    stop_->adjustSize();
    pause_->adjustSize();
    int total = stop_->width() + 10 + pause_->width();
    // Centres the buttons in the part below the notch: with a shape 100 high, a notch of 32 and a
    // button of 24, they start 54 below the top.
    int y = shape.top() + notch + (shape.height() - notch - stop_->height()) / 2;
    stop_->move(shape.center().x() - total / 2, y);
    // QRect::right is the last pixel inside, so 11 leaves the gap of 10 that total counts.
    pause_->move(stop_->geometry().right() + 11, y);
  }
  // The row is filled before it is measured, as the centring below needs the width with the new
  // tiles in it.
  if (mode == Mode::tray) rebuildTray();
  tray_->setVisible(mode == Mode::tray);
  if (mode == Mode::tray) {
    tray_->adjustSize();
    tray_->move(shape.center().x() - tray_->width() / 2, shape.top() + notch + 4);
  }
  // Pointer and drags count only inside the outline.
  if (!shape.isEmpty()) {
    // A mask is set in window coordinates while the outline is in the view's, hence the shift.
    // With an empty shape the previous mask stays.
    QPainterPath outline = NotchHUDView::shape(mode).path(QRectF(shape));
    QRegion region(outline.toFillPolygon().toPolygon());
    window()->setMask(region.translated(mapTo(window(), QPoint(0, 0))));
  }
  update();
}

void NotchHUDView::rebuildTray() {
  while (QLayoutItem* old = trayRow_->takeAt(0)) {
    // This tile may be the one whose enter or leave event led here, since its write to the hovered
    // path sends changed. Deleting it at once would free it inside its own handler. The layout
    // item is not in use there and can go straight away.
    if (old->widget() != nullptr) old->widget()->deleteLater();
    delete old;
  }
  for (const NotchTrayItem& item : hud_.tray()) {
    auto* tile = new TrayTile(item, hud_, tray_);
    // The click needs a copy: a reference into the model's tray would dangle once setTray replaces
    // the list.
    HistoryEntry entry = item.entry;
    connect(tile, &QToolButton::clicked, this, [this, entry] {
      if (actions_.open) actions_.open(entry);
    });
    trayRow_->addWidget(tile);
  }
  // Added after the captures and without a condition, so an empty tray still offers the history.
  auto* history = new QToolButton(tray_);
  history->setObjectName(QStringLiteral("historyTile"));
  history->setText(tr("History"));
  history->setToolTip(tr("Show History"));
  history->setAccessibleName(tr("Show History"));
  history->setFixedSize(90, 66);
  history->setFocusPolicy(Qt::NoFocus);
  history->setStyleSheet(QStringLiteral("QToolButton { background: rgba(181,211,155,90); color: white; border: none;"
                                        " border-radius: 12px; font-weight: 600; }"));
  connect(history, &QToolButton::clicked, this, [this] {
    if (actions_.showHistory) actions_.showHistory();
  });
  trayRow_->addWidget(history);
}

// The shape is centred by the view's width, which can change without a signal from the model.
void NotchHUDView::resizeEvent(QResizeEvent*) { modelChanged(); }

void NotchHUDView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRect shape = shapeRect();
  if (shape.isEmpty()) return;
  QPainterPath outline = NotchHUDView::shape(hud_.mode()).path(QRectF(shape));
  painter.fillPath(outline, Qt::black);
  // Holds for all the content, including text drawn with TextDontClip, which may leave its
  // rectangle but not the outline.
  painter.setClipPath(outline);
  paintContent(painter, shape);
}

void NotchHUDView::paintContent(QPainter& painter, const QRect& shape) {
  Mode mode = hud_.mode();
  int notch = int(std::lround(hud_.notchHeight()));
  QRect inner = mode == Mode::idle ? shape : shape.adjusted(6, 0, -6, 0);
  QRect wingsRow(inner.left(), inner.top(), inner.width(), notch);
  QRect left(wingsRow.left(), wingsRow.top(), wingItemWidth, notch);
  // The 1 makes up for right() being the last pixel inside. For a shape 200 wide starting at 0,
  // inner spans 6 to 193, the left slot 6 to 55 and the right slot 144 to 193.
  QRect right(wingsRow.right() - wingItemWidth + 1, wingsRow.top(), wingItemWidth, notch);
  QFont font = painter.font();
  font.setPixelSize(12);
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);

  if (mode == Mode::recording || mode == Mode::recordingControls) {
    // Without a recorder this draws the running dot and a time of zero.
    bool paused = recorder_ != nullptr && recorder_->isPaused();
    painter.setPen(Qt::NoPen);
    painter.setBrush(paused ? QColor(255, 149, 0) : QColor(255, 59, 48));
    if (paused) {
      painter.drawRect(QRectF(left.center().x() - 4, left.center().y() - 5, 3, 10));
      painter.drawRect(QRectF(left.center().x() + 1, left.center().y() - 5, 3, 10));
    } else {
      painter.drawEllipse(QPointF(left.center()), 4.5, 4.5);
    }
    painter.setPen(paused ? QColor(255, 255, 255, 153) : Qt::white);
    double seconds = recorder_ != nullptr ? recorder_->elapsed() : 0;
    // Never cut: the time keeps its natural width.
    painter.drawText(right.adjusted(-40, 0, 0, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                     elapsedText(seconds));
  } else if (mode == Mode::compressing) {
    // Treats odd values as percentage does, so the ring and the number beside it agree.
    double fraction = std::isfinite(hud_.compressProgress()) ? Rounding::clamped(hud_.compressProgress(), 0.0, 1.0) : 0;
    QRectF ring(left.center().x() - 6, left.center().y() - 6, 12, 12);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(MakerPalette::accent.resolved(true), 2));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // thus starts at the top and the minus sign runs it clockwise: 0.25 gives a span of -1440, a
    // quarter turn.
    painter.drawArc(ring, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    painter.setPen(Qt::white);
    painter.drawText(right.adjusted(-40, 0, 0, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                     percentage(hud_.compressProgress()));
  } else if (mode == Mode::dropTarget) {
    QRect box = QRect(inner.left(), inner.top() + notch, inner.width(), inner.height() - notch).adjusted(0, 0, 0, -6);
    QPainterPath glass;
    glass.addRoundedRect(QRectF(box), 14, 14);
    QColor tint = MakerPalette::accent.resolved(true);
    tint.setAlphaF(0.25f);
    painter.fillPath(glass, tint);
    painter.setPen(Qt::white);
    // Headline and hint share this rectangle, one held to its top and the other to its bottom, so
    // a hint that wraps grows up towards the headline.
    QRect text = box.adjusted(14, 8, -14, -8);
    QFont headline = font;
    headline.setPixelSize(13);
    painter.setFont(headline);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, tr("Drop to edit or compress"));
    QFont caption = font;
    caption.setPixelSize(10);
    caption.setWeight(QFont::Normal);
    painter.setFont(caption);
    painter.setPen(QColor(255, 255, 255, 191));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, QString::fromStdString(hud_.dropHint()));
  } else if (mode == Mode::capture) {
    if (hud_.captureThumbnail() && !hud_.captureThumbnail()->isNull()) {
      QRect box = shape.adjusted(12, notch + 4, -12, -12);
      // Unlike a tray tile, the capture is fitted whole, leaving free space on two sides when the
      // proportions differ.
      QSizeF size = QSizeF(hud_.captureThumbnail()->size()).scaled(QSizeF(box.size()), Qt::KeepAspectRatio);
      QRectF picture(QPointF(box.center()) - QPointF(size.width() / 2, size.height() / 2), size);
      QPainterPath clip;
      clip.addRoundedRect(picture, 10, 10);
      painter.save();
      // Intersecting keeps the outline's clip in force as well; the default would replace it until
      // restore.
      painter.setClipPath(clip, Qt::IntersectClip);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(picture, *hud_.captureThumbnail());
      painter.restore();
    }
  }
}

void NotchHUDView::enterEvent(QEnterEvent*) {
  if (actions_.hover) actions_.hover(true);
}

void NotchHUDView::leaveEvent(QEvent*) {
  if (actions_.hover) actions_.hover(false);
}

// Enter, leave and drop all come through here, and only a real switch is reported.
void NotchHUDView::setTargeted(bool targeted) {
  if (targeted == targeted_) return;
  targeted_ = targeted;
  if (actions_.dropTargeted) actions_.dropTargeted(targeted);
}

void NotchHUDView::dragEnterEvent(QDragEnterEvent* event) {
  // Its files are read from now on; until they are known, any list is taken.
  drags_.entered(*event);
  // The event stays unaccepted, so Qt sends this view no moves and no drop for such a drag.
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  setTargeted(true);
}

void NotchHUDView::dragMoveEvent(QDragMoveEvent* event) {
  drags_.moved(*event);
  // Refuses a drop here but leaves the target state on until the drag leaves or is dropped.
  if (drags_.failed() || (drags_.files() && drags_.files()->empty())) return event->ignore();
  event->acceptProposedAction();
}

void NotchHUDView::dragLeaveEvent(QDragLeaveEvent*) {
  setTargeted(false);
  drags_.left();
}

bool NotchHUDView::dropUrls(const QList<QUrl>& urls) {
  DraggedFiles::Files files;
  // Anything that is not a local file is passed over quietly.
  for (const QUrl& url : urls)
    if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
  // A list of web links alone hands on nothing and still returns true; only an empty list gives
  // false.
  return dropFiles(files) || !urls.isEmpty();
}

bool NotchHUDView::dropFiles(const DraggedFiles::Files& files) {
  if (files.empty()) return false;
  for (const std::filesystem::path& file : files) {
    if (!actions_.drop) continue;
    // Queued, so the callback runs from the event loop after the drop event has been answered,
    // once per file in list order. With the view as context, calls still waiting are discarded if
    // it is destroyed.
    QMetaObject::invokeMethod(this, [this, file] { actions_.drop(file); }, Qt::QueuedConnection);
  }
  return true;
}

void NotchHUDView::dropEvent(QDropEvent* event) {
  // Comes before the check so that a refused drop also ends the target state, as no leave event
  // follows a drop.
  setTargeted(false);
  // A list that couldn't be read, or names no file, is no drop; one still
  // read is taken, and its files handed on once read.
  if (drags_.failed() || (drags_.files() && drags_.files()->empty())) return;
  event->acceptProposedAction();
  drags_.dropped([this](const DraggedFiles::Files& files) { dropFiles(files); });
}

}  // namespace pictrove
