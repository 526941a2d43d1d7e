/*
 * Builds the editor's bar and keeps it in step with the session and the width it is given. A press
 * goes to the annotation editor through change() or to the owner through `perform_`; the session
 * then signals editorChanged and refresh() rereads the editor. refresh() mostly notes which
 * controls the state hides, and fitToWidth() turns that into visible widgets, folding what does
 * not fit into the More menu, which is filled when it opens. The drag handle works apart from
 * this: it asks for a file on the first move and starts the drag once the file arrives.
 */
#include "App/Editor/EditorToolbar.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QButtonGroup>
#include <QDrag>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include "App/Editor/EditorHelp.h"
#include "App/Editor/EditorHooks.h"
#include "App/Editor/EditorSession.h"
#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"
#include "Core/Annotation/EditorShortcut.h"

namespace pictrove {

namespace {

const char* symbol(AnnotationTool tool) {
  switch (tool) {
    case AnnotationTool::select: return "cursorarrow";
    case AnnotationTool::arrow: return "arrow.up.right";
    case AnnotationTool::rectangle: return "rectangle";
    case AnnotationTool::text: return "textformat";
    case AnnotationTool::highlight: return "highlighter";
    case AnnotationTool::redact: return "checkerboard.rectangle";
    case AnnotationTool::counter: return "1.circle";
    case AnnotationTool::crop: return "crop";
  }
  return "";
}

// The editor's own keys, as every shortcut is shown.
QString label(EditorShortcut shortcut) { return QString::fromStdString(keys(shortcut)); }

// The disc and the ring of the current colour share the centre 13,13. The ring is drawn before a
// brush is set, since it would otherwise be filled.
QIcon swatchIcon(AnnotationColor color, bool current) {
  QPixmap pixmap(26, 26);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (current) {
    painter.setPen(QPen(MakerPalette::accent.current(), 2));
    painter.drawEllipse(QRectF(1, 1, 24, 24));
  }
  auto c = components(color);
  painter.setBrush(QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2])));
  // A faint line in the text colour keeps a disc visible when its own colour is close to the
  // bar's.
  QColor border = QPalette().color(QPalette::WindowText);
  border.setAlphaF(0.25f);
  painter.setPen(QPen(border, 1));
  painter.drawEllipse(QRectF(5.5, 5.5, 15, 15));
  return QIcon(pixmap);
}

// Each group sits in a rounded plate of the window's canvas colour.
QWidget* group(QWidget* parent, QHBoxLayout*& row, int spacing) {
  // Hands back two things: the plate as the result and its layout through `row`. The constructor
  // reuses one `row` variable, so after each call the widgets it adds land in the newest group.
  auto* plate = new QFrame(parent);
  plate->setObjectName(QStringLiteral("ToolbarGroup"));
  QColor tint = MakerPalette::canvas.current();
  tint.setAlphaF(0.3f);
  plate->setStyleSheet(QStringLiteral("#ToolbarGroup { background: %1; border-radius: 14px; }").arg(tint.name(QColor::HexArgb)));
  row = new QHBoxLayout(plate);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(spacing);
  return plate;
}

QToolButton* toolButtonWith(QWidget* parent, const QString& text, const QString& help) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolTip(help);
  button->setAccessibleName(text);
  // Taking no focus on a click leaves the keyboard with the canvas, where the editor's keys are
  // typed.
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

QToolButton* symbolButton(QWidget* parent, std::string_view symbol, const QString& title, const QString& help,
                          const QString& shortcut = {}) {
  auto* button = new QToolButton(parent);
  Symbols::apply(*button, symbol, title, help, shortcut);
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  return button;
}

// A folded control as a menu entry that presses it.
void addEntry(QMenu& menu, QAbstractButton* button) {
  // The accessible name goes first because a button showing only an icon may have no text to use.
  QString title = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
  auto* tool = qobject_cast<QToolButton*>(button);
  if (tool && tool->menu()) {
    QMenu* sub = menu.addMenu(button->icon(), title);
    // The submenu shows the very actions of the button's own menu, so their check marks and
    // handlers need no copying.
    sub->addActions(tool->menu()->actions());
    return;
  }
  QAction* entry = menu.addAction(button->icon(), title);
  entry->setCheckable(button->isCheckable());
  entry->setChecked(button->isChecked());
  entry->setEnabled(button->isEnabled());
  // Pressing the real button, though hidden, runs the same path as a click on the bar, including
  // the toggling of checkable ones.
  QObject::connect(entry, &QAction::triggered, button, [button] { button->click(); });
}

}  // namespace

// Drag-out handle

DragOutView::DragOutView(MakeDragFile make, QWidget* parent) : QWidget(parent), makeFile(std::move(make)) {
  setObjectName(QStringLiteral("DragOut"));
  setAccessibleName(tr("Drag the image"));
  setToolTip(tr("Drag the image into another app"));
  setFixedSize(28, 28);
  setCursor(Qt::OpenHandCursor);
  // The default way to run a drag, kept in a callable member so it can be swapped. The QDrag takes
  // over the data. The hot spot is in logical units: a pixmap 192 pixels wide at ratio 2 gets its
  // middle at 48.
  runDrag = [this](QMimeData* data, const QPixmap& image) {
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (!image.isNull()) {
      drag->setPixmap(image);
      drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2) / image.devicePixelRatio());
    }
    // Returns only when the drag is over, which made() relies on. Copy is the one action offered,
    // so a drop target is not invited to move the file away.
    drag->exec(Qt::CopyAction);
  };
}

// Fits the longer side to 96 and never enlarges: 192 × 120 has the factor 0.5 and becomes 96 × 60,
// while 80 × 40 stays as it is.
QSize DragOutView::dragImageSize(QSize thumbnail) {
  int longer = std::max(thumbnail.width(), thumbnail.height());
  if (longer <= 96) return thumbnail;
  double factor = 96.0 / longer;
  return {int(std::lround(thumbnail.width() * factor)), int(std::lround(thumbnail.height() * factor))};
}

void DragOutView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect box(0, 0, 18, 18);
  box.moveCenter(rect().center());
  Symbols::icon("photo.on.rectangle.angled", MakerPalette::muted.current()).paint(&painter, box);
}

// Each press allows one drag: `dragStarted_` is cleared here and set in made(), and `held_` tells
// made() whether the button is still down.
void DragOutView::mousePressEvent(QMouseEvent*) {
  dragStarted_ = false;
  held_ = true;
}

void DragOutView::mouseReleaseEvent(QMouseEvent*) { held_ = false; }

void DragOutView::mouseMoveEvent(QMouseEvent* event) {
  // Moves come in a stream while the file is still being written; `making_` lets only the first of
  // them ask for one.
  if (dragStarted_ || making_ || !(event->buttons() & Qt::LeftButton) || !makeFile) return;
  making_ = true;
  // The file may be ready after the bar is gone, so the callback checks that the handle still
  // exists.
  QPointer<DragOutView> self(this);
  makeFile([self](std::optional<DragFile> file) {
    if (self) self->made(std::move(file));
  });
}

void DragOutView::made(std::optional<DragFile> file) {
  // Cleared before anything else, so that a failed export does not block the next attempt.
  making_ = false;
  if (!file) return;  // the next move tries again
  if (!held_ || dragStarted_) {
    // Let go while it was being written: no drag, no file left behind.
    if (onDragEnded) onDragEnded(file->file);
    return;
  }
  // Set before the drag runs, because a move handled while it is under way must not start another.
  dragStarted_ = true;
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file->file.string()))});
  QPixmap image;
  if (file->thumbnail) {
    image = QPixmap::fromImage(*file->thumbnail)
                .scaled(dragImageSize(file->thumbnail->size()), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  } else {
    image = Symbols::icon("photo").pixmap(64, 64);
  }
  runDrag(data, image);
  held_ = false;  // the drag took the release
  // With a handler set, each file that arrives here is reported once, either after its drag or
  // above when the button was let go too soon, so its folder can be removed.
  if (onDragEnded) onDragEnded(file->file);
}

// The bar

const std::array<const char*, 4> EditorToolbar::widthTitles{
    QT_TRANSLATE_NOOP("EditorToolbar", "Thin"), QT_TRANSLATE_NOOP("EditorToolbar", "Medium"),
    QT_TRANSLATE_NOOP("EditorToolbar", "Thick"), QT_TRANSLATE_NOOP("EditorToolbar", "Extra thick")};

EditorToolbar::EditorToolbar(EditorSession& session, std::function<void(EditorCommand)> perform,
                             MakeDragFile makeDragFile, const EditorHooks& hooks, QWidget* parent)
    : QWidget(parent), session_(session), perform_(std::move(perform)) {
  setObjectName(QStringLiteral("EditorToolbar"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, MakerPalette::paper.current());
  palette.setColor(QPalette::Highlight, MakerPalette::accent.current());
  setPalette(palette);

  auto* bar = new QHBoxLayout(this);
  bar->setContentsMargins(12, 8, 12, 8);
  bar->setSpacing(12);

  // Tools
  QHBoxLayout* row = nullptr;
  groups_.push_back(group(this, row, 0));
  bar->addWidget(groups_.back());
  tools_ = new QButtonGroup(this);
  tools_->setExclusive(true);
  std::vector<QWidget*> tools;
  // The enum value serves as the button's id, which both the click handler and toolButton() turn
  // back into a tool.
  for (AnnotationTool tool : allCases<AnnotationTool>()) {
    QString name = tr(std::string(title(tool)).c_str());
    auto* button = symbolButton(this, symbol(tool), name, name, QString(QChar(shortcut(tool)).toUpper()));
    button->setCheckable(true);
    tools_->addButton(button, int(tool));
    row->addWidget(button);
    // Collected from the right end, as the fold order needs them: the last tool on the bar is the
    // first to go.
    tools.insert(tools.begin(), button);
  }
  // idClicked comes from presses only, not from the setChecked() in refresh(), so showing the
  // editor's tool does not set it again.
  connect(tools_, &QButtonGroup::idClicked, this, [this](int id) {
    change([id](AnnotationEditor& e) { e.setTool(AnnotationTool(id)); });
  });

  // Style of the current tool
  styleControls_ = group(this, row, 10);
  groups_.push_back(styleControls_);
  bar->addWidget(styleControls_);
  auto* swatches = new QWidget(styleControls_);
  swatches->setAccessibleName(tr("Colour"));
  auto* swatchRow = new QHBoxLayout(swatches);
  swatchRow->setContentsMargins(0, 0, 0, 0);
  swatchRow->setSpacing(2);
  row->addWidget(swatches);
  for (AnnotationColor color : allCases<AnnotationColor>()) {
    QString name = QString::fromStdString(title(color));
    auto* swatch = toolButtonWith(swatches, name, name);
    swatch->setIconSize(QSize(26, 26));
    swatch->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The swatches form no exclusive group. Clicking the current one unchecks it for a moment, but
    // change() leads to refresh(), which sets every swatch from the editor's style.
    swatch->setCheckable(true);
    swatches_[std::size_t(color)] = swatch;
    swatchRow->addWidget(swatch);
    connect(swatch, &QToolButton::clicked, this, [this, color] { change([color](AnnotationEditor& e) { e.setColor(color); }); });
  }
  width_ = symbolButton(this, "lineweight", tr("Line width"), tr("Line width and text size"));
  width_->setPopupMode(QToolButton::InstantPopup);
  auto* widths = new QMenu(width_);
  // One action for each line width, in the table's order; refresh() finds them again by that
  // index.
  for (std::size_t i = 0; i < AnnotationStyle::lineWidths.size(); ++i) {
    QAction* action = widths->addAction(tr(widthTitles[i]));
    action->setCheckable(true);
    double w = AnnotationStyle::lineWidths[i];
    connect(action, &QAction::triggered, this, [this, w] { change([w](AnnotationEditor& e) { e.setLineWidth(w); }); });
  }
  width_->setMenu(widths);
  row->addWidget(width_);
  // An icon alone, like its neighbours: with every tool's controls shown the
  // bar still fits a window on a 1280-pixel screen.
  fill_ = symbolButton(this, "square.fill", tr("Fill"), tr("Fill the rectangle"));
  fill_->setCheckable(true);
  connect(fill_, &QToolButton::clicked, this,
          [this](bool on) { change([on](AnnotationEditor& e) { e.setFillsRectangles(on); }); });
  row->addWidget(fill_);
  redactionStyle_ = new QWidget(this);
  redactionStyle_->setAccessibleName(tr("Blur style"));
  auto* segments = new QHBoxLayout(redactionStyle_);
  segments->setContentsMargins(0, 0, 0, 0);
  segments->setSpacing(0);
  auto* styles = new QButtonGroup(redactionStyle_);
  for (RedactionStyle style : allCases<RedactionStyle>()) {
    QString name = tr(std::string(title(style)).c_str());
    auto* segment = toolButtonWith(redactionStyle_, name, QString());
    segment->setCheckable(true);
    styles->addButton(segment);
    segments->addWidget(segment);
    (style == RedactionStyle::pixelate ? pixelate_ : blur_) = segment;
    connect(segment, &QToolButton::clicked, this,
            [this, style] { change([style](AnnotationEditor& e) { e.setRedactionStyle(style); }); });
  }
  row->addWidget(redactionStyle_);

  // Crop
  cropControls_ = group(this, row, 8);
  groups_.push_back(cropControls_);
  bar->addWidget(cropControls_);
  cropSize_ = new QLabel(cropControls_);
  cropSize_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Quieter than the buttons, yet readable: the placeholder grey is too faint.
  QPalette quiet = cropSize_->palette();
  quiet.setColor(QPalette::WindowText, MakerPalette::muted.current());
  cropSize_->setPalette(quiet);
  row->addWidget(cropSize_);
  std::vector<QWidget*> cropButtons;
  // The edit comes as a generic parameter so each button can bring its own step; all of them pass
  // through change(). The list is again built from the right for folding.
  auto addCropButton = [&](const QString& text, const QString& help, auto edit, bool prominent) {
    auto* button = new QPushButton(text, cropControls_);
    cropButtons.insert(cropButtons.begin(), button);
    button->setToolTip(help);
    button->setFocusPolicy(Qt::NoFocus);
    button->setDefault(prominent);
    if (prominent)
      button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; padding: 3px 12px; }")
                                .arg(MakerPalette::action.current().name(), MakerPalette::actionInk.current().name()));
    connect(button, &QPushButton::clicked, this, [this, edit] { change(edit); });
    row->addWidget(button);
  };
  addCropButton(tr("Reset"), tr("Use the whole image"), [](AnnotationEditor& e) { e.resetCrop(); }, false);
  addCropButton(tr("Cancel"), tr("Cancel (Esc)"), [](AnnotationEditor& e) { e.cancel(); }, false);
  addCropButton(tr("Apply"), tr("Apply the crop (Return)"), [](AnnotationEditor& e) { e.applyCrop(); }, true);

  bar->addStretch(1);

  // Outputs
  groups_.push_back(group(this, row, 8));
  bar->addWidget(groups_.back());
  std::vector<QWidget*> outputs;
  // A hook that is not set, or that returns no widget for this session, leaves no gap: nothing is
  // added to the row or to the fold order.
  for (const auto& made : {hooks.agentControls, hooks.aiControls, hooks.beautifyButton})
    if (made)
      if (QWidget* controls = made(session_)) {
        row->addWidget(controls);
        outputs.insert(outputs.begin(), controls);
      }
  undo_ = commandButton(tr("Undo"), "arrow.uturn.backward", {}, EditorCommand::undo);
  undo_->setToolTip(Symbols::tooltip(tr("Undo"), label(EditorShortcut::undo)));
  redo_ = commandButton(tr("Redo"), "arrow.uturn.forward", {}, EditorCommand::redo);
  redo_->setToolTip(Symbols::tooltip(tr("Redo"), label(EditorShortcut::redo)));
  QToolButton* copy =
      commandButton(tr("Copy"), "doc.on.doc", tr("Copy the image (%1 copies and closes)").arg(label(EditorShortcut::copy)),
                    EditorCommand::copy);
  QToolButton* pin = nullptr;
  // Without a pin hook the pointer stays null, and the loop that places the controls skips it.
  if (hooks.pin) pin = commandButton(tr("Pin"), "pin", tr("Pin the image above other windows"), EditorCommand::pin);
  QToolButton* saveAs = commandButton(tr("Save as…"), {}, Symbols::tooltip(tr("Save as"), label(EditorShortcut::saveAs)),
                                      EditorCommand::saveAs);
  QToolButton* save = commandButton(tr("Save"), {}, Symbols::tooltip(tr("Save to the capture folder"), label(EditorShortcut::save)),
                                    EditorCommand::save);
  save->setObjectName(QStringLiteral("SaveButton"));
  save->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border-radius: 6px; padding: 3px 12px; }")
                          .arg(MakerPalette::action.current().name(), MakerPalette::actionInk.current().name()));
  dragOut_ = new DragOutView(std::move(makeDragFile), this);
  help_ = new EditorHelpButton(this);
  for (QWidget* control : std::initializer_list<QWidget*>{undo_, redo_, copy, pin, saveAs, save, dragOut_, help_})
    if (control) {
      row->addWidget(control);
      outputs.insert(outputs.begin(), control);
    }

  more_ = symbolButton(this, "ellipsis.circle", tr("More"), tr("More"));
  more_->setPopupMode(QToolButton::InstantPopup);
  more_->setMenu(new QMenu(more_));
  // Filled at each opening, so the entries carry the enabled and checked states of that moment.
  connect(more_->menu(), &QMenu::aboutToShow, this, [this] { fillOverflowMenu(); });
  bar->addWidget(more_);

  // The outputs fold first, from the right; then the style; the tools last.
  foldOrder_ = outputs;
  // `redactionStyle_` has to come directly after the outputs: fitOnce() takes its position as the
  // place where they end.
  for (QWidget* w : {static_cast<QWidget*>(redactionStyle_), static_cast<QWidget*>(fill_),
                     static_cast<QWidget*>(width_), swatches})
    foldOrder_.push_back(w);
  foldOrder_.insert(foldOrder_.end(), cropButtons.begin(), cropButtons.end());
  foldOrder_.insert(foldOrder_.end(), tools.begin(), tools.end());

  connect(&session_, &EditorSession::editorChanged, this, &EditorToolbar::refresh);
  // Comes last because it touches nearly every control made above and then fits the bar.
  refresh();
}

QToolButton* EditorToolbar::commandButton(const QString& text, std::string_view symbol, const QString& help,
                                          EditorCommand command) {
  QToolButton* button;
  if (symbol.empty()) {
    button = toolButtonWith(this, text, help);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  } else {
    button = symbolButton(this, symbol, text, help);
  }
  connect(button, &QToolButton::clicked, this, [this, command] { perform_(command); });
  return button;
}

QMenu* EditorToolbar::overflowMenu() const { return more_->menu(); }

// Asks for no more width than the margins and the More button. The layout's own minimum would keep
// the window from getting narrow enough for anything to fold.
QSize EditorToolbar::minimumSizeHint() const {
  QMargins margins = layout()->contentsMargins();
  return {margins.left() + more_->sizeHint().width() + margins.right(), QWidget::minimumSizeHint().height()};
}

void EditorToolbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitToWidth();
}

// Only records what the state wants. Visibility is set in fitOnce(), which must tell a control
// hidden by the state from one folded for lack of room.
void EditorToolbar::setShown(QWidget* widget, bool shown) {
  auto it = std::find(hiddenByState_.begin(), hiddenByState_.end(), widget);
  if (shown && it != hiddenByState_.end()) hiddenByState_.erase(it);
  if (!shown && it == hiddenByState_.end()) hiddenByState_.push_back(widget);
}

int EditorToolbar::neededWidth() {
  // Hidden children, and text set while hidden, change the groups' hints
  // only once their layouts are asked again.
  for (QWidget* g : groups_) {
    // Works from the inside out, children, groups, then the bar, since each outer hint is computed
    // from the inner ones.
    for (QWidget* child : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->updateGeometry();
    g->layout()->invalidate();
    g->updateGeometry();
  }
  layout()->invalidate();
  return layout()->sizeHint().width();
}

// Shows the two widest arrangements in turn, measures them and puts the visibility back.
// isHidden() is used because it tells a widget's own setting even while the window is not on
// screen.
int EditorToolbar::measureWidestToolWidth() {
  const std::array<QWidget*, 5> dependent{styleControls_, cropControls_, fill_, redactionStyle_, cropSize_};
  std::array<bool, 5> was{};
  for (std::size_t i = 0; i < dependent.size(); ++i) was[i] = !dependent[i]->isHidden();
  auto measure = [&](std::initializer_list<QWidget*> shown) {
    for (QWidget* w : dependent) w->setVisible(std::find(shown.begin(), shown.end(), w) != shown.end());
    return neededWidth();
  };
  // Fill and blur style count together, as both can show at once: the redact tool may be active
  // while a rectangle is selected.
  int widest = std::max(measure({styleControls_, fill_, redactionStyle_}), measure({cropControls_, cropSize_}));
  for (std::size_t i = 0; i < dependent.size(); ++i) dependent[i]->setVisible(was[i]);
  return widest;
}

void EditorToolbar::fitToWidth() {
  // Showing a control lays the window out again, which resizes the bar: the
  // nested call only asks for one more round.
  if (fitting_) {
    refit_ = true;
    return;
  }
  fitting_ = true;
  // At most three rounds, so a layout that keeps asking for another cannot loop forever; usually
  // the first one without a nested call ends it.
  for (int round = 0; round < 3; ++round) {
    refit_ = false;
    fitOnce();
    if (!refit_) break;
  }
  // This may run inside the window's own layout pass, which would swallow a
  // request to lay the bar out again: lay it out now.
  layout()->invalidate();
  layout()->activate();
  fitting_ = false;
}

// Starts from scratch each time: shows all the state allows, then hides controls in fold order
// until the rest fits. Nothing carries over from the last width, so a wider window gets its
// controls back.
void EditorToolbar::fitOnce() {
  auto stateShows = [this](QWidget* w) {
    return std::find(hiddenByState_.begin(), hiddenByState_.end(), w) == hiddenByState_.end();
  };
  for (QWidget* w : {static_cast<QWidget*>(styleControls_), static_cast<QWidget*>(cropControls_),
                     static_cast<QWidget*>(fill_), static_cast<QWidget*>(redactionStyle_),
                     static_cast<QWidget*>(cropSize_)})
    w->setVisible(stateShows(w));
  for (QWidget* w : foldOrder_) w->setVisible(stateShows(w));
  folded_.clear();
  // Hidden for the first check, because More needs no room when everything fits.
  more_->setVisible(false);
  // The outputs fold as if the widest tool controls were shown, so picking
  // another tool never moves them in or out of the More menu.
  widestToolWidth_ = measureWidestToolWidth();
  // Say the bar needs 900 now and 1000 with the widest tool controls, so the reserve is 100. At a
  // width of 980 the outputs fold until 880 or less is needed, though 900 would have fitted. Once
  // all outputs are gone the reserve drops to 0 and only the real width counts.
  int reserve = std::max(0, widestToolWidth_ - neededWidth());
  auto outputs = std::find(foldOrder_.begin(), foldOrder_.end(), redactionStyle_);
  auto fits = [&](std::vector<QWidget*>::iterator next) {
    return neededWidth() + (next < outputs ? reserve : 0) <= width();
  };
  if (fits(foldOrder_.begin())) return;
  // Shown before the loop so that its own width is part of every check that follows.
  more_->setVisible(true);
  for (auto it = foldOrder_.begin(); it != foldOrder_.end(); ++it) {
    QWidget* w = *it;
    if (fits(it)) break;
    // Skips what the state hides already and what sits in a hidden group, such as the crop buttons
    // while another tool is active. They free no room and must not turn up in the More menu.
    if (w->isHidden() || !w->parentWidget()->isVisibleTo(this)) continue;
    w->hide();
    folded_.push_back(w);
  }
}

void EditorToolbar::fillOverflowMenu() {
  QMenu& menu = *more_->menu();
  menu.clear();
  // In the bar's order, left to right.
  for (auto it = folded_.rbegin(); it != folded_.rend(); ++it) {
    if (auto* button = qobject_cast<QAbstractButton*>(*it)) {
      addEntry(menu, button);
      continue;
    }
    // A folded widget that is no button, like the row of swatches, gives an entry for each button
    // inside, set off by a separator. The drag handle holds none and gets no entry.
    const auto inside = (*it)->findChildren<QAbstractButton*>();
    if (inside.isEmpty()) continue;
    if (!menu.isEmpty()) menu.addSeparator();
    for (QAbstractButton* button : inside) addEntry(menu, button);
  }
}

QAbstractButton* EditorToolbar::toolButton(AnnotationTool tool) const { return tools_->button(int(tool)); }

// The edits made on the bar pass through here: the session applies them and tells its observers,
// then the owner is asked to put the focus back on the canvas.
void EditorToolbar::change(const std::function<void(AnnotationEditor&)>& edit) {
  session_.edit(edit);
  perform_(EditorCommand::focusCanvas);
}

// Reads everything from the editor and may run at any time. setChecked() sends no clicked signal,
// so nothing here edits the document and starts another refresh.
void EditorToolbar::refresh() {
  const AnnotationEditor& editor = session_.editor();
  AnnotationTool tool = editor.tool();
  if (QAbstractButton* button = toolButton(tool)) button->setChecked(true);

  bool cropping = tool == AnnotationTool::crop;
  setShown(styleControls_, !cropping);
  setShown(cropControls_, cropping);

  for (AnnotationColor color : allCases<AnnotationColor>()) {
    QToolButton* swatch = swatches_[std::size_t(color)];
    bool current = editor.style().color == color;
    swatch->setChecked(current);
    swatch->setIcon(swatchIcon(color, current));
  }
  const auto widthActions = width_->menu()->actions();
  // Comparing the numbers exactly works because the menu sets values from this same table; a width
  // from elsewhere leaves every entry unchecked.
  for (std::size_t i = 0; i < AnnotationStyle::lineWidths.size(); ++i)
    widthActions[qsizetype(i)]->setChecked(AnnotationStyle::lineWidths[i] == editor.style().lineWidth);

  // A selected rectangle or redaction brings up its controls whatever the tool, so an item can be
  // restyled with the select tool active.
  auto selected = editor.selectedItem();
  bool rectangleSelected = selected && std::holds_alternative<RectangleShape>(selected->shape);
  bool redactionSelected = selected && std::holds_alternative<RedactionShape>(selected->shape);
  setShown(fill_, tool == AnnotationTool::rectangle || rectangleSelected);
  fill_->setChecked(editor.fillsRectangles());
  setShown(redactionStyle_, tool == AnnotationTool::redact || redactionSelected);
  pixelate_->setChecked(editor.redactionStyle() == RedactionStyle::pixelate);
  blur_->setChecked(editor.redactionStyle() == RedactionStyle::blur);

  // The size is cut to whole pixels, so 799.6 reads 799. Without a pending crop the label keeps
  // its old text but is marked hidden.
  if (const auto& crop = editor.pendingCrop()) {
    cropSize_->setText(QStringLiteral("%1 × %2 px")
                           .arg(static_cast<long long>(crop->width()))
                           .arg(static_cast<long long>(crop->height())));
    setShown(cropSize_, true);
  } else {
    setShown(cropSize_, false);
  }

  undo_->setEnabled(editor.canUndo());
  redo_->setEnabled(editor.canRedo());
  // Has to come last: the calls above only noted what to show, and the new texts and icons can
  // change the width needed.
  fitToWidth();
}

}  // namespace pictrove
