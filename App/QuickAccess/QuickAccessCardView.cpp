/*
 * Draws one capture's card and reports clicks, hovers and drags through the callbacks it was
 * given. Enter and leave events go through setHovering, which builds the controls at the first
 * hover, refreshes them at later ones, shows or hides them and repaints. The row buttons depend on
 * the action switches, the capture's kind and saved state and the callbacks present, and
 * refreshRows then drops titles where a row is too wide. A left press is remembered and becomes a
 * drag once the pointer has moved far enough.
 */
#include "App/QuickAccess/QuickAccessCardView.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "App/Shell/AppState.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/SymbolButton.h"
#include "App/Shell/Symbols.h"
#include "Core/Actions/ActionID.h"
#include "Core/Base/FilePath.h"

namespace pictrove {

namespace {

constexpr int inset = 6;

// The palette is read at the call and written into the sheet as text, so a button keeps the
// colours it was styled with. QColor::name gives #RRGGBB, which drops any alpha.
QString rowStyle() {
  return QStringLiteral(
             "QPushButton, QToolButton { background: %1; color: %2; border: none; border-radius: 8px;"
             " padding: 3px 8px; font-weight: 600; font-size: 11px; }"
             "QToolButton[popupMode=\"1\"] { padding-right: 20px; }"
             "QToolButton::menu-button { border: none; border-left: 1px solid %3; width: 16px; }"
             "QToolButton::menu-arrow { width: 8px; height: 8px; }")
      .arg(MakerPalette::action.current().name(), MakerPalette::actionInk.current().name(),
           MakerPalette::actionInk.current().name());
}

SymbolButton* rowButton(QWidget* parent, const QString& text, const char* symbol, const char* name) {
  auto* button = new SymbolButton(symbol, text, parent, MakerPalette::actionInk.current());
  button->setObjectName(QString::fromLatin1(name));
  // Without focus a click on the button leaves the keyboard where it was.
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::ArrowCursor);
  button->setStyleSheet(rowStyle());
  return button;
}

// A round symbol button; the title is its tooltip and accessible name.
QToolButton* circleButton(QWidget* parent, const QString& title, const char* symbol, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  Symbols::apply(*button, symbol, title, {}, {}, MakerPalette::actionInk.current());
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setIconSize(QSize(14, 14));
  button->setFixedSize(24, 24);
  button->setFocusPolicy(Qt::NoFocus);
  // A radius of 12 is half the fixed side of 24, which turns the square into a circle. The menu
  // indicator is emptied so that the button with a menu looks like its neighbours.
  button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: none; border-radius: 12px;"
                                       " font-weight: 600; font-size: 10px; }"
                                       "QToolButton::menu-indicator { image: none; width: 0; }")
                            .arg(MakerPalette::action.current().name(), MakerPalette::actionInk.current().name()));
  return button;
}

// Used by the row layouts and by fitRow's sum alike; if the two differed, a row would be measured
// at a width it doesn't have.
constexpr int rowSpacing = 8;

// Titles show where the row has room for them; the widest give theirs up first.
void fitRow(std::initializer_list<SymbolButton*> row, int room) {
  std::vector<SymbolButton*> shown;
  // Asks isHidden, not isVisible: the rows are fitted while the controls around them may still be
  // hidden, and isVisible would then be false for every button.
  for (SymbolButton* button : row)
    if (!button->isHidden()) {
      // Each call starts from full titles, so a row that has lost a button since the last time
      // gets back the titles that now fit.
      button->setCompact(false);
      shown.push_back(button);
    }
  auto needed = [&] {
    // Three buttons have two gaps, 16 pixels. With none shown the sum is -8, which is below the
    // room, so the loop ends at once; the cast to int keeps that from wrapping round.
    int width = rowSpacing * (int(shown.size()) - 1);
    for (SymbolButton* button : shown) width += button->sizeHint().width();
    return width;
  };
  // Each pass takes the title off one button, so there are at most as many passes as buttons. Of
  // two equally wide ones the earlier goes first, as the comparison is strict.
  while (needed() > room) {
    SymbolButton* widest = nullptr;
    for (SymbolButton* button : shown)
      if (!button->isCompact() && (!widest || button->fullSizeHint().width() > widest->fullSizeHint().width()))
        widest = button;
    // No titles are left to drop: the row stays wider than its room.
    if (!widest) return;
    widest->setCompact(true);
  }
}

// The largest rectangle of the image's shape centred in the area, for which a small image is
// enlarged too. In the card's 208 by 136 area at (6, 6), an image of 1600 by 900 becomes 208 by
// 117 with its top at 15.5. An image without width or height has no shape to keep and gets the
// whole area.
QRectF fitted(QSizeF image, QRectF area) {
  if (image.isEmpty()) return area;
  QSizeF size = image.scaled(area.size(), Qt::KeepAspectRatio);
  return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                size.height());
}

}  // namespace

QuickAccessCardView::QuickAccessCardView(CaptureItem item, const AppState& state, Actions actions, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), state_(state), actions_(std::move(actions)) {
  setFixedSize(width, height);
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  QString name = QString::fromStdString(FilePath::lastComponent(item_.url.string()));
  setAccessibleName((item_.kind == CaptureKind::recording ? tr("Recording ") : tr("Screenshot ")) + name);
  // Until the first hover there are no buttons to refresh, and build reads the switches itself.
  // Only the row buttons follow a change here; the round ones and the destinations menu stay as
  // they were built.
  connect(&state_, &AppState::preferencesChanged, this, [this] {
    if (controls_ != nullptr) refreshRows();
  });
}

// Gives the same widget at every call. When this call is what builds it, it comes back hidden, and
// setHovering is what shows it.
QWidget* QuickAccessCardView::controls() {
  if (controls_ == nullptr) build();
  return controls_;
}

// Makes the round buttons, the two rows and the hint under one parent. Both callers first check
// that controls_ is null, since a second run would put another set on top of the first.
void QuickAccessCardView::build() {
  controls_ = new QWidget(this);
  controls_->setObjectName(QStringLiteral("controls"));
  // The same 208 by 136 area, with the same corner radius, that paintEvent clips the picture to
  // while hovering, so the dark plate covers it edge to edge.
  controls_->setGeometry(inset, inset, width - 2 * inset, height - 2 * inset);
  controls_->setAttribute(Qt::WA_StyledBackground);
  controls_->setStyleSheet(QStringLiteral("#controls { background: rgba(0, 0, 0, 40%); border-radius: 10px; }"));
  auto* column = new QVBoxLayout(controls_);
  column->setContentsMargins(inset, inset, inset, inset);
  column->setSpacing(4);

  auto* top = new QHBoxLayout;
  top->setSpacing(4);
  auto* dismiss = new QToolButton(controls_);
  dismiss->setObjectName(QStringLiteral("dismiss"));
  Symbols::apply(*dismiss, "xmark.circle.fill", tr("Dismiss"), {}, {}, QColor(Qt::white));
  dismiss->setToolButtonStyle(Qt::ToolButtonIconOnly);
  dismiss->setFocusPolicy(Qt::NoFocus);
  dismiss->setStyleSheet(
      QStringLiteral("QToolButton { background: rgba(0,0,0,50%); color: white; border: none; border-radius: 10px;"
                     " min-width: 20px; min-height: 20px; }"));
  // This button is made whether or not its callback is set and calls it unchecked, so whoever
  // makes the card has to give one.
  connect(dismiss, &QToolButton::clicked, this, [this] { actions_.dismiss(); });
  top->addWidget(dismiss);
  top->addStretch(1);

  // Adds nothing for an empty callback, so the order of the calls below is the order in the row,
  // without gaps. The handler keeps its own copy of the callback.
  auto circle = [&](const std::function<void()>& action, const QString& title, const char* symbol, const char* name) {
    if (!action) return;
    QToolButton* button = circleButton(controls_, title, symbol, name);
    connect(button, &QToolButton::clicked, this, [action] { action(); });
    top->addWidget(button);
  };
  circle(actions_.copyText, tr("Copy Text"), "text.viewfinder", "copyText");
  circle(actions_.translate, tr("Translate"), "translate", "translate");
  circle(actions_.copyTranscript, tr("Copy Transcript"), "captions.bubble", "copyTranscript");
  circle(actions_.reproSteps, tr("Repro Steps"), "list.bullet.clipboard", "reproSteps");
  circle(actions_.askAI, tr("Ask AI"), "bubble.left.and.text.bubble.right", "askAI");
  if (actions_.sendToAgent) {
    QToolButton* send = circleButton(controls_, tr("Send to Agent"), "paperplane", "sendToAgent");
    send->setToolTip(tr("Send to Agent (click), or pick a destination (hold)"));
    // A plain click goes out with no destination, and holding the button opens the menu, whose
    // entries each send their own id.
    send->setPopupMode(QToolButton::DelayedPopup);
    auto* menu = new QMenu(send);
    for (const AgentDestination& destination : state_.preferences().agent.destinations) {
      QAction* entry = menu->addAction(QString::fromStdString(destination.name));
      // Copied, because the loop's reference points into the preferences, which may have changed
      // by the time the entry is picked.
      Uuid id = destination.id;
      connect(entry, &QAction::triggered, this, [this, id] { actions_.sendToAgent(id); });
    }
    send->setMenu(menu);
    connect(send, &QToolButton::clicked, this, [this] { actions_.sendToAgent(std::nullopt); });
    top->addWidget(send);
  }
  circle(actions_.history, tr("History"), "clock.arrow.circlepath", "history");
  circle(actions_.beautify, tr("Beautify"), "wand.and.stars", "beautify");
  circle(actions_.trim, tr("Trim"), "scissors", "trim");
  circle(actions_.compress, tr("Compress to Size"), "arrow.down.right.and.arrow.up.left", "compress");
  column->addLayout(top);
  column->addStretch(1);

  // The two rows start at one edge, and the pair is centred as a block.
  auto* rows = new QWidget(controls_);
  rows->setObjectName(QStringLiteral("rows"));
  auto* rowColumn = new QVBoxLayout(rows);
  rowColumn->setContentsMargins(0, 0, 0, 0);
  rowColumn->setSpacing(rowSpacing);
  auto* row1 = new QHBoxLayout;
  row1->setSpacing(rowSpacing);
  copy_ = rowButton(controls_, tr("Copy"), "doc.on.doc", "copy");
  reveal_ = rowButton(controls_, tr("Show in Folder"), "folder", "reveal");
  save_ = rowButton(controls_, tr("Save"), "square.and.arrow.down", "save");
  for (SymbolButton* b : {copy_, reveal_, save_}) row1->addWidget(b);
  row1->addStretch(1);
  auto* row2 = new QHBoxLayout;
  row2->setSpacing(rowSpacing);
  edit_ = rowButton(controls_, tr("Edit"), "pencil.tip.crop.circle", "edit");
  pin_ = rowButton(controls_, tr("Pin"), "pin", "pin");
  gif_ = rowButton(controls_, tr("Save GIF"), "photo.stack", "gif");
  gif_->setToolTip(tr("Save a GIF (click), or pick a size or export an MP4 (arrow)"));
  // The arrow is a part of its own that opens the menu; the rest saves at once.
  gif_->setPopupMode(QToolButton::MenuButtonPopup);
  auto* gifMenu = new QMenu(gif_);
  // The size entries and the export entry each depend on their own callback, so the menu may hold
  // either, both or neither.
  if (actions_.gifPreset)
    for (GIFPreset preset : allCases<GIFPreset>())
      connect(gifMenu->addAction(tr("GIF, ") + QString::fromUtf8(title(preset).data(), qsizetype(title(preset).size()))),
              &QAction::triggered, this, [this, preset] { actions_.gifPreset(preset); });
  if (actions_.exportRecording) {
    gifMenu->addSeparator();
    connect(gifMenu->addAction(tr("Export Recording…")), &QAction::triggered, this,
            [this] { actions_.exportRecording(); });
  }
  gif_->setMenu(gifMenu);
  export_ = rowButton(controls_, tr("Export"), "square.and.arrow.up.on.square", "export");
  row2->addWidget(edit_);
  row2->addWidget(pin_);
  row2->addWidget(gif_);
  row2->addWidget(export_);
  row2->addStretch(1);
  rowColumn->addLayout(row1);
  rowColumn->addLayout(row2);
  column->addWidget(rows, 0, Qt::AlignHCenter);
  column->addStretch(1);

  // Unlike the round buttons, these exist even when their callback is empty and are only hidden by
  // refreshRows. The check keeps a click sent to such a button from calling an empty function,
  // which would throw.
  auto wire = [this](QAbstractButton* button, const std::function<void()>& action) {
    connect(button, &QAbstractButton::clicked, this, [action] {
      if (action) action();
    });
  };
  wire(copy_, actions_.copy);
  wire(reveal_, actions_.reveal);
  wire(save_, actions_.save);
  wire(edit_, actions_.edit);
  wire(pin_, actions_.pin);
  wire(gif_, actions_.gif);
  // The same callback as the export entry in the GIF button's menu; refreshRows shows this button
  // only when that one is hidden.
  wire(export_, actions_.exportRecording);

  hint_ = new QLabel(hint(), controls_);
  hint_->setObjectName(QStringLiteral("hint"));
  hint_->setTextFormat(Qt::PlainText);
  hint_->setAlignment(Qt::AlignCenter);
  // On a plate of its own, so the words never lie on the picture's pixels.
  hint_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,92%); font-size: 10px; background: rgba(0,0,0,72%);"
                                      " border-radius: 7px; padding: 1px 8px;"));
  column->addWidget(hint_, 0, Qt::AlignHCenter);
  column->addSpacing(2);

  controls_->hide();
  // Comes last because it touches all seven row buttons, which have to exist by then.
  refreshRows();
}

QString QuickAccessCardView::hint() const {
  return item_.isSaved ? tr("Drag anywhere") : tr("Not saved yet. Drag, copy or save it");
}

// Save and Show in Folder exclude each other through isSaved, and the second row depends on the
// kind. An unsaved screenshot with every switch on and every callback set shows Copy and Save,
// then Edit and Pin.
void QuickAccessCardView::refreshRows() {
  const ActionPreferences& switches = state_.preferences().actions;
  bool screenshot = item_.kind == CaptureKind::screenshot;
  // A button whose feature is missing stays hidden whatever its switch says.
  copy_->setVisible(switches.isOn(ActionID::copy) && bool(actions_.copy));
  reveal_->setVisible(item_.isSaved && switches.isOn(ActionID::showInFinder) && bool(actions_.reveal));
  save_->setVisible(!item_.isSaved && switches.isOn(ActionID::save) && bool(actions_.save));
  edit_->setVisible(screenshot && switches.isOn(ActionID::edit) && bool(actions_.edit));
  pin_->setVisible(screenshot && switches.isOn(ActionID::pin) && bool(actions_.pin));
  bool gif = !screenshot && switches.isOn(ActionID::saveGIF) && bool(actions_.gif);
  gif_->setVisible(gif);
  // Stands in for the GIF button, whose menu already offers the export, so that a recording can be
  // exported when GIFs are switched off or can't be made.
  export_->setVisible(!screenshot && !gif && bool(actions_.exportRecording));
  // The inset counts four times: on both sides of the controls within the card, and on both sides
  // of the column within the controls. That leaves 220 - 24 = 196 pixels.
  int room = width - 4 * inset;
  fitRow({copy_, reveal_, save_}, room);
  fitRow({edit_, pin_, gif_, export_}, room);
}

void QuickAccessCardView::setHovering(bool hovering) {
  // A repeated enter or leave stops here, so the callback hears only real changes.
  if (hovering == hovering_) return;
  hovering_ = hovering;
  if (hovering) {
    // build ends with refreshRows, so only controls that already exist need it here.
    if (controls_ == nullptr) build();
    else refreshRows();
  }
  if (controls_ != nullptr) controls_->setVisible(hovering);
  update();
  if (actions_.hover) actions_.hover(hovering);
}

void QuickAccessCardView::enterEvent(QEnterEvent*) { setHovering(true); }

void QuickAccessCardView::leaveEvent(QEvent*) {
  // Moving onto one of the controls is no leave.
  if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
  setHovering(false);
}

void QuickAccessCardView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The half pixel puts a one-pixel border on pixel centres, where it is drawn sharp instead of
  // spread over two rows.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  QColor glass = MakerPalette::canvas.current();
  painter.fillPath(shape, glass);

  QRectF area(inset, inset, width - 2 * inset, height - 2 * inset);
  QRectF picture = area;
  if (item_.thumbnail && !item_.thumbnail->isNull()) picture = fitted(QSizeF(item_.thumbnail->size()), area);
  QPainterPath clip;
  // At rest the corners are rounded on the picture itself; while hovering the clip follows the
  // plate of the controls, which covers the whole area.
  clip.addRoundedRect(hovering_ ? area : picture, 10, 10);
  painter.save();
  painter.setClipPath(clip);
  if (item_.thumbnail && !item_.thumbnail->isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture, *item_.thumbnail);
  } else {
    QRectF box(area.center() - QPointF(20, 20), QSizeF(40, 40));
    Symbols::icon(item_.kind == CaptureKind::recording ? "film" : "photo", MakerPalette::muted.current())
        .paint(&painter, box.toRect());
  }
  // Takes the clip off again, or the border around the card would be cut away.
  painter.restore();
  if (item_.kind == CaptureKind::recording && !hovering_) {
    QRectF badge(area.center() - QPointF(17, 17), QSizeF(34, 34));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 115));
    painter.drawEllipse(badge);
    painter.setBrush(Qt::white);
    // The triangle's corners average to (-5 - 5 + 9) / 3, about -0.3, across, so it looks centred
    // in the circle although it reaches further to the right.
    QPolygonF play({badge.center() + QPointF(-5, -8), badge.center() + QPointF(9, 0), badge.center() + QPointF(-5, 8)});
    painter.drawPolygon(play);
  }
  QPen border = hovering_ ? QPen(MakerPalette::accent.current(), 2) : QPen([] {
    QColor c = MakerPalette::rule.current();
    c.setAlphaF(0.6f);
    return c;
  }(), 1);
  painter.setPen(border);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);
}

// Asks the dragData callback first, then dragProvider, and falls back to the capture's own file
// when neither gives anything. The result is never null and belongs to the caller; in a drag,
// QDrag takes it over.
QMimeData* QuickAccessCardView::dragData() const {
  if (actions_.dragData)
    if (QMimeData* made = actions_.dragData()) return made;
  auto* data = new QMimeData;
  std::optional<std::filesystem::path> file;
  if (actions_.dragProvider) file = actions_.dragProvider();
  if (!file) file = item_.url;
  // Always a file, never loose pixels; nothing when the file is gone.
  if (QFile::exists(QString::fromStdString(file->string())))
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file->string()))});
  return data;
}

void QuickAccessCardView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressAt_ = event->position().toPoint();
}

void QuickAccessCardView::mouseMoveEvent(QMouseEvent* event) {
  // A release leaves pressAt_ set, so the button must also still be down. The next left press
  // replaces the old point.
  if (!pressAt_ || !(event->buttons() & Qt::LeftButton)) return;
  // The distance is the sum of both directions: with a start distance of 10, a move of 6 across
  // and 5 down begins the drag.
  if ((event->position().toPoint() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
  // Cleared before exec, which runs an event loop of its own, so that one press starts one drag.
  pressAt_.reset();
  auto* drag = new QDrag(this);
  drag->setMimeData(dragData());
  if (item_.thumbnail && !item_.thumbnail->isNull())
    drag->setPixmap(QPixmap::fromImage(item_.thumbnail->scaled(120, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  // Returns only when the drag is over. Only a copy is offered, so the target isn't invited to
  // move the file away.
  drag->exec(Qt::CopyAction);
}

}  // namespace pictrove
