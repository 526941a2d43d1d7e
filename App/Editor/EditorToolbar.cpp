#include "App/Editor/EditorToolbar.h"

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
#include "Core/Annotation/EditorShortcut.h"
#include "Imaging/ImageCompositing.h"

namespace pictrove {

namespace {

QString themeIcon(AnnotationTool tool) {
  switch (tool) {
    case AnnotationTool::select: return QStringLiteral("edit-select");
    case AnnotationTool::arrow: return QStringLiteral("go-up");
    case AnnotationTool::rectangle: return QStringLiteral("draw-rectangle");
    case AnnotationTool::text: return QStringLiteral("insert-text");
    case AnnotationTool::highlight: return QStringLiteral("draw-highlight");
    case AnnotationTool::redact: return QStringLiteral("view-private");
    case AnnotationTool::counter: return QStringLiteral("draw-number");
    case AnnotationTool::crop: return QStringLiteral("transform-crop");
  }
  return {};
}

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
  QColor border = QPalette().color(QPalette::WindowText);
  border.setAlphaF(0.25f);
  painter.setPen(QPen(border, 1));
  painter.drawEllipse(QRectF(5.5, 5.5, 15, 15));
  return QIcon(pixmap);
}

// Each group sits in a rounded plate of the window's canvas colour.
QWidget* group(QWidget* parent, QHBoxLayout*& row, int spacing) {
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
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

// Drag-out handle

DragOutView::DragOutView(MakeDragFile make, QWidget* parent) : QWidget(parent), makeFile(std::move(make)) {
  setObjectName(QStringLiteral("DragOut"));
  setAccessibleName(tr("Drag the image"));
  setToolTip(tr("Drag the image into another app"));
  setFixedSize(28, 28);
  setCursor(Qt::OpenHandCursor);
  runDrag = [this](QMimeData* data, const QPixmap& image) {
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (!image.isNull()) {
      drag->setPixmap(image);
      drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2) / image.devicePixelRatio());
    }
    drag->exec(Qt::CopyAction);
  };
}

QSize DragOutView::dragImageSize(QSize thumbnail) {
  int longer = std::max(thumbnail.width(), thumbnail.height());
  if (longer <= 96) return thumbnail;
  double factor = 96.0 / longer;
  return {int(std::lround(thumbnail.width() * factor)), int(std::lround(thumbnail.height() * factor))};
}

void DragOutView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QIcon icon = QIcon::fromTheme(QStringLiteral("image-x-generic"));
  QRect box(0, 0, 18, 18);
  box.moveCenter(rect().center());
  if (!icon.isNull()) {
    icon.paint(&painter, box);
    return;
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette().color(QPalette::PlaceholderText), 1.5));
  painter.drawRoundedRect(box, 3, 3);
  painter.drawLine(box.bottomLeft() + QPoint(3, -4), box.center() + QPoint(0, 2));
  painter.drawLine(box.center() + QPoint(0, 2), box.bottomRight() + QPoint(-3, -6));
}

void DragOutView::mousePressEvent(QMouseEvent*) { dragStarted_ = false; }

void DragOutView::mouseMoveEvent(QMouseEvent* event) {
  if (dragStarted_ || !(event->buttons() & Qt::LeftButton) || !makeFile) return;
  std::optional<std::filesystem::path> file = makeFile();
  if (!file) return;  // the next move tries again
  dragStarted_ = true;
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file->string()))});
  QPixmap image;
  if (auto thumbnail = ImageCompositing::thumbnail(*file, 192)) {
    image = QPixmap::fromImage(*thumbnail).scaled(dragImageSize(thumbnail->size()), Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation);
  } else {
    image = QIcon::fromTheme(QStringLiteral("image-x-generic")).pixmap(64, 64);
  }
  runDrag(data, image);
  if (onDragEnded) onDragEnded(*file);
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
  bar->addWidget(group(this, row, 0));
  tools_ = new QButtonGroup(this);
  tools_->setExclusive(true);
  for (AnnotationTool tool : allCases<AnnotationTool>()) {
    QString name = tr(std::string(title(tool)).c_str());
    auto* button = toolButtonWith(this, name, name + QStringLiteral(" (") + QChar(shortcut(tool)).toUpper() + ')');
    button->setIcon(QIcon::fromTheme(themeIcon(tool)));
    button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    button->setCheckable(true);
    tools_->addButton(button, int(tool));
    row->addWidget(button);
  }
  connect(tools_, &QButtonGroup::idClicked, this, [this](int id) {
    change([id](AnnotationEditor& e) { e.setTool(AnnotationTool(id)); });
  });

  // Style of the current tool
  styleControls_ = group(this, row, 10);
  bar->addWidget(styleControls_);
  auto* swatchRow = new QHBoxLayout;
  swatchRow->setSpacing(2);
  row->addLayout(swatchRow);
  for (AnnotationColor color : allCases<AnnotationColor>()) {
    QString name = QString::fromStdString(title(color));
    auto* swatch = toolButtonWith(this, name, name);
    swatch->setIconSize(QSize(26, 26));
    swatch->setToolButtonStyle(Qt::ToolButtonIconOnly);
    swatch->setCheckable(true);
    swatches_[std::size_t(color)] = swatch;
    swatchRow->addWidget(swatch);
    connect(swatch, &QToolButton::clicked, this, [this, color] { change([color](AnnotationEditor& e) { e.setColor(color); }); });
  }
  width_ = toolButtonWith(this, tr("Line width"), tr("Line width and text size"));
  width_->setIcon(QIcon::fromTheme(QStringLiteral("format-stroke-width")));
  width_->setPopupMode(QToolButton::InstantPopup);
  auto* widths = new QMenu(width_);
  for (std::size_t i = 0; i < AnnotationStyle::lineWidths.size(); ++i) {
    QAction* action = widths->addAction(tr(widthTitles[i]));
    action->setCheckable(true);
    double w = AnnotationStyle::lineWidths[i];
    connect(action, &QAction::triggered, this, [this, w] { change([w](AnnotationEditor& e) { e.setLineWidth(w); }); });
  }
  width_->setMenu(widths);
  row->addWidget(width_);
  fill_ = toolButtonWith(this, tr("Fill"), tr("Fill the rectangle"));
  fill_->setIcon(QIcon::fromTheme(QStringLiteral("format-fill-color")));
  fill_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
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
  bar->addWidget(cropControls_);
  cropSize_ = new QLabel(cropControls_);
  cropSize_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  cropSize_->setForegroundRole(QPalette::PlaceholderText);
  row->addWidget(cropSize_);
  auto addCropButton = [&](const QString& text, const QString& help, auto edit, bool prominent) {
    auto* button = new QPushButton(text, cropControls_);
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
  bar->addWidget(group(this, row, 8));
  for (const auto& made : {hooks.agentControls, hooks.aiControls, hooks.beautifyButton})
    if (made)
      if (QWidget* controls = made(session_)) row->addWidget(controls);
  undo_ = commandButton(tr("Undo"), QStringLiteral("edit-undo"), tr("Undo (%1)").arg(QString::fromStdString(keys(EditorShortcut::undo))), EditorCommand::undo, true);
  redo_ = commandButton(tr("Redo"), QStringLiteral("edit-redo"), tr("Redo (%1)").arg(QString::fromStdString(keys(EditorShortcut::redo))), EditorCommand::redo, true);
  row->addWidget(undo_);
  row->addWidget(redo_);
  row->addWidget(commandButton(tr("Copy"), QStringLiteral("edit-copy"), tr("Copy the image (%1 copies and closes)").arg(QString::fromStdString(keys(EditorShortcut::copy))),
                               EditorCommand::copy, true));
  if (hooks.pin)
    row->addWidget(commandButton(tr("Pin"), QStringLiteral("window-pin"), tr("Pin the image above other windows"),
                                 EditorCommand::pin, true));
  row->addWidget(commandButton(tr("Save as…"), {}, tr("Save as (%1)").arg(QString::fromStdString(keys(EditorShortcut::saveAs))), EditorCommand::saveAs, false));
  QToolButton* save = commandButton(tr("Save"), {}, tr("Save to the capture folder (%1)").arg(QString::fromStdString(keys(EditorShortcut::save))), EditorCommand::save, false);
  save->setObjectName(QStringLiteral("SaveButton"));
  save->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border-radius: 6px; padding: 3px 12px; }")
                          .arg(MakerPalette::action.current().name(), MakerPalette::actionInk.current().name()));
  row->addWidget(save);
  dragOut_ = new DragOutView(std::move(makeDragFile), this);
  row->addWidget(dragOut_);
  help_ = new EditorHelpButton(this);
  row->addWidget(help_);

  connect(&session_, &EditorSession::editorChanged, this, &EditorToolbar::refresh);
  refresh();
}

QToolButton* EditorToolbar::commandButton(const QString& text, const QString& icon, const QString& help,
                                          EditorCommand command, bool iconOnly) {
  auto* button = toolButtonWith(this, text, help);
  if (!icon.isEmpty()) button->setIcon(QIcon::fromTheme(icon));
  button->setToolButtonStyle(iconOnly && !button->icon().isNull() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
  connect(button, &QToolButton::clicked, this, [this, command] { perform_(command); });
  return button;
}

QAbstractButton* EditorToolbar::toolButton(AnnotationTool tool) const { return tools_->button(int(tool)); }

void EditorToolbar::change(const std::function<void(AnnotationEditor&)>& edit) {
  session_.edit(edit);
  perform_(EditorCommand::focusCanvas);
}

void EditorToolbar::refresh() {
  const AnnotationEditor& editor = session_.editor();
  AnnotationTool tool = editor.tool();
  if (QAbstractButton* button = toolButton(tool)) button->setChecked(true);

  bool cropping = tool == AnnotationTool::crop;
  styleControls_->setVisible(!cropping);
  cropControls_->setVisible(cropping);

  for (AnnotationColor color : allCases<AnnotationColor>()) {
    QToolButton* swatch = swatches_[std::size_t(color)];
    bool current = editor.style().color == color;
    swatch->setChecked(current);
    swatch->setIcon(swatchIcon(color, current));
  }
  const auto widthActions = width_->menu()->actions();
  for (std::size_t i = 0; i < AnnotationStyle::lineWidths.size(); ++i)
    widthActions[qsizetype(i)]->setChecked(AnnotationStyle::lineWidths[i] == editor.style().lineWidth);

  auto selected = editor.selectedItem();
  bool rectangleSelected = selected && std::holds_alternative<RectangleShape>(selected->shape);
  bool redactionSelected = selected && std::holds_alternative<RedactionShape>(selected->shape);
  fill_->setVisible(tool == AnnotationTool::rectangle || rectangleSelected);
  fill_->setChecked(editor.fillsRectangles());
  redactionStyle_->setVisible(tool == AnnotationTool::redact || redactionSelected);
  pixelate_->setChecked(editor.redactionStyle() == RedactionStyle::pixelate);
  blur_->setChecked(editor.redactionStyle() == RedactionStyle::blur);

  if (const auto& crop = editor.pendingCrop()) {
    cropSize_->setText(QStringLiteral("%1 × %2 px")
                           .arg(static_cast<long long>(crop->width()))
                           .arg(static_cast<long long>(crop->height())));
    cropSize_->show();
  } else {
    cropSize_->hide();
  }

  undo_->setEnabled(editor.canUndo());
  redo_->setEnabled(editor.canRedo());
}

}  // namespace pictrove
