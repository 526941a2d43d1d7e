/*
 * Lets the user style a screenshot in a window with a live preview, then copy or save the result
 * or keep the style as a preset. The current style is the one source of truth: a control builds a
 * changed copy and hands it to setStyle, which brings the controls into line and schedules a
 * preview. Previews run in the background after a short pause, and a generation count discards
 * outdated ones. Copy and save render afresh, so they don't depend on the preview. A syncing flag
 * keeps the panel's own updates of its controls from being taken for the user's.
 */
#include "App/Beautify/BeautifyPanel.h"

#include <cmath>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "App/Beautify/BeautifyService.h"
#include "App/Shell/AppState.h"
#include "App/Shell/CloseKeys.h"
#include "App/Shell/MakerPalette.h"
#include "Core/Beautify/BeautifyGradient.h"
#include "Core/Beautify/BeautifyLayout.h"
#include "Core/Beautify/BeautifyPreferences.h"
#include "Core/Beautify/BeautifySize.h"
#include "Imaging/Beautifier.h"
#include "Background/Background.h"

namespace pictrove {

namespace {

// The order is that of the background picker's items, since values are cast to and from its index:
// gradient is 2, the third item. Change both together.
enum class BackgroundKind { none, color, gradient, wallpaper };

BackgroundKind kindOf(const BeautifyBackground& background) {
  switch (background.kind) {
    case BeautifyBackground::Kind::solid: return BackgroundKind::color;
    case BeautifyBackground::Kind::gradient: return BackgroundKind::gradient;
    case BeautifyBackground::Kind::transparent: return BackgroundKind::none;
    case BeautifyBackground::Kind::wallpaper: return BackgroundKind::wallpaper;
  }
  // Reached only by a value outside the listed kinds.
  return BackgroundKind::none;
}

QColor qColor(const BeautifyColor& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

BeautifyColor beautifyColor(const QColor& chosen) {
  // The colour may be held in another model, such as HSV; one conversion serves the four reads
  // below.
  QColor c = chosen.toRgb();
  return {c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

// Sets presetID only when there is a default preset. Otherwise it stays as it was, empty for a new
// panel, and the preset picker falls to "Custom". The fallback needs at least one gradient preset.
BeautifyStyle startingStyle(const BeautifyPreferences& beautify, std::optional<Uuid>& presetID) {
  if (auto preset = beautify.defaultPreset()) {
    presetID = preset->id;
    return preset->style;
  }
  const BeautifyGradient& first = BeautifyGradient::presets().front();
  return BeautifyStyle(64, BeautifyBackground::gradient(first.start, first.end), 12, 24, BeautifySize::original());
}

// A round face of the fill, ringed inside its edge: wider in the accent
// colour when chosen.
QPushButton* swatch(const QString& name, const QBrush& fill, bool selected, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setFixedSize(22, 22);
  button->setFlat(true);
  button->setToolTip(name);
  button->setAccessibleName(name);
  const qreal ratio = parent->devicePixelRatioF();
  // Drawn at the screen's pixel density to stay sharp: at a ratio of 2 the face is 44 by 44
  // pixels, still laid out as 22.
  QPixmap face(QSize(22, 22) * ratio);
  face.setDevicePixelRatio(ratio);
  face.fill(Qt::transparent);
  QPainter painter(&face);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal ring = selected ? 2.5 : 1;
  painter.setPen(QPen(selected ? MakerPalette::accent.current() : MakerPalette::rule.current(), ring));
  painter.setBrush(fill);
  // A pen is centred on its path, so the path is inset by half its width. A chosen swatch has a
  // ring of 2.5: inset 1.25, diameter 19.5, and the stroke ends exactly at the 22 edge.
  painter.drawEllipse(QRectF(ring / 2, ring / 2, 22 - ring, 22 - ring));
  // Painting has to end before the pixmap is handed to the icon.
  painter.end();
  button->setIcon(QIcon(face));
  button->setIconSize(QSize(22, 22));
  return button;
}

}  // namespace

// The order matters. The style and preset ID come first because buildControls fills the preset
// picker from them; syncControls needs the controls to exist; styleChanged needs the size label
// and the timer.
BeautifyPanel::BeautifyPanel(QImage image, double scale, std::string baseName, BeautifyService& beautify,
                             QWidget* parent)
    : QWidget(parent, Qt::Window),
      image_(std::move(image)),
      scale_(scale),
      baseName_(std::move(baseName)),
      beautify_(beautify) {
  // Closing this window, even as the last one open, doesn't quit the application.
  setAttribute(Qt::WA_QuitOnClose, false);
  CloseKeys::install(*this);
  style_ = startingStyle(beautify_.state().preferences().beautify, presetID_);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* previewColumn = new QVBoxLayout;
  previewColumn->setSpacing(8);
  previewColumn->setContentsMargins(20, 20, 20, 12);
  previewLabel_ = new QLabel(tr("Rendering\u2026"), this);
  previewLabel_->setObjectName(QStringLiteral("beautifyPreview"));
  previewLabel_->setAlignment(Qt::AlignCenter);
  previewLabel_->setMinimumSize(200, 150);
  // Without this the label would ask for its pixmap's size, and the preview, itself scaled to the
  // label, would push the layout about.
  previewLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  sizeLabel_ = new QLabel(this);
  sizeLabel_->setObjectName(QStringLiteral("beautifySizeText"));
  sizeLabel_->setAlignment(Qt::AlignCenter);
  noteLabel_ = new QLabel(this);
  noteLabel_->setObjectName(QStringLiteral("beautifyNote"));
  noteLabel_->setAlignment(Qt::AlignCenter);
  noteLabel_->hide();
  previewColumn->addWidget(previewLabel_, 1);
  previewColumn->addWidget(sizeLabel_);
  previewColumn->addWidget(noteLabel_);
  row->addLayout(previewColumn, 1);

  auto* controls = new QWidget(this);
  controls->setFixedWidth(320);
  auto* column = new QVBoxLayout(controls);
  buildControls(column);
  row->addWidget(controls);

  debounce_ = new QTimer(this);
  debounce_->setSingleShot(true);
  // Every start() restarts the wait, so changes at 0, 40 and 80 ms lead to one render, at 140 ms.
  debounce_->setInterval(60);
  connect(debounce_, &QTimer::timeout, this, [this] { render(); });
  syncControls();
  styleChanged();
  // Presets saved in another window, or renamed in Settings, show here too.
  connect(&beautify_.state(), &AppState::preferencesChanged, this, [this] { fillPresets(); });
}

// Creates the controls and their connections but leaves most values unset; syncControls fills them
// from the style afterwards.
void BeautifyPanel::buildControls(QVBoxLayout* column) {
  auto* form = new QFormLayout;
  presetPicker_ = new QComboBox(this);
  presetPicker_->setObjectName(QStringLiteral("beautifyPreset"));
  form->addRow(tr("Preset"), presetPicker_);
  fillPresets();
  connect(presetPicker_, &QComboBox::activated, this, [this](int index) {
    if (syncing_) return;
    // Matched by ID in the current preferences and not by row. "Custom" carries an empty ID,
    // matches no preset, and so clears presetID_ while leaving the style alone.
    QString id = presetPicker_->itemData(index).toString();
    for (const BeautifyPreset& preset : beautify_.state().preferences().beautify.presets)
      if (QString::fromStdString(preset.id.string()) == id) {
        presetID_ = preset.id;
        setStyle(preset.style);
        return;
      }
    presetID_.reset();
  });

  backgroundPicker_ = new QComboBox(this);
  backgroundPicker_->setObjectName(QStringLiteral("beautifyBackground"));
  backgroundPicker_->addItems({tr("None"), tr("Color"), tr("Gradient"), tr("Wallpaper")});
  form->addRow(tr("Background"), backgroundPicker_);
  connect(backgroundPicker_, &QComboBox::activated, this, [this](int index) {
    BeautifyStyle next = style_;
    // A newly picked kind starts from its first preset, as the picker itself carries no colours.
    // Those preset lists must therefore not be empty.
    switch (BackgroundKind(index)) {
      case BackgroundKind::none: next.background = BeautifyBackground::transparent(); break;
      case BackgroundKind::color:
        next.background = BeautifyBackground::solid(BeautifyBackground::solidPresets().front().color);
        break;
      case BackgroundKind::gradient: {
        const BeautifyGradient& first = BeautifyGradient::presets().front();
        next.background = BeautifyBackground::gradient(first.start, first.end);
        break;
      }
      case BackgroundKind::wallpaper: next.background = BeautifyBackground::wallpaper(); break;
    }
    setStyle(next);
  });
  backgroundDetail_ = new QWidget(this);
  new QHBoxLayout(backgroundDetail_);
  form->addRow(backgroundDetail_);

  // Builds a slider row for one integer field of the style, chosen by member pointer. The outer
  // references are used only during the call; the handler that stays behind captures by value.
  auto slider = [&](const char* name, const QString& title, int upper, int BeautifyStyle::*field) {
    auto* line = new QWidget(this);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* control = new QSlider(Qt::Horizontal, line);
    control->setObjectName(QString::fromLatin1(name));
    control->setRange(0, upper);
    auto* value = new QLabel(line);
    value->setFixedWidth(32);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(control, 1);
    layout->addWidget(value);
    form->addRow(title, line);
    connect(control, &QSlider::valueChanged, this, [this, value, field](int v) {
      // Matters when a style lies outside the slider's range. Were the padding 500, setValue would
      // clamp it to 400 and signal that, and without this check the 400 would overwrite the style.
      if (syncing_) return;
      BeautifyStyle next = style_;
      next.*field = v;
      value->setText(QString::number(v));
      setStyle(next);
    });
    // Lets syncControls find the number label from the slider, since this handler doesn't update
    // it during a sync.
    control->setProperty("valueLabel", QVariant::fromValue<QObject*>(value));
    return control;
  };
  padding_ = slider("beautifyPadding", tr("Padding"), 400, &BeautifyStyle::padding);
  corners_ = slider("beautifyCorners", tr("Corners"), 60, &BeautifyStyle::cornerRadius);
  shadow_ = slider("beautifyShadow", tr("Shadow"), 80, &BeautifyStyle::shadow);

  sizePicker_ = new QComboBox(this);
  sizePicker_->setObjectName(QStringLiteral("beautifySize"));
  for (const BeautifySizePreset& preset : BeautifySize::presets())
    sizePicker_->addItem(tr(std::string(preset.name).c_str()), QString::fromUtf8(preset.alias.data(), int(preset.alias.size())));
  sizePicker_->addItem(tr("Custom"), QStringLiteral("custom"));
  form->addRow(tr("Size"), sizePicker_);
  connect(sizePicker_, &QComboBox::activated, this, [this](int index) {
    QString alias = sizePicker_->itemData(index).toString();
    for (const BeautifySizePreset& preset : BeautifySize::presets())
      if (QString::fromUtf8(preset.alias.data(), int(preset.alias.size())) == alias) {
        BeautifyStyle next = style_;
        next.size = preset.size;
        setStyle(next);
        return;
      }
    applyCustomSize();
    // applyCustomSize changes nothing when the size is refused or already in use. Syncing
    // regardless moves the picker back to what the style really holds.
    syncControls();
  });
  customRow_ = new QWidget(this);
  auto* custom = new QHBoxLayout(customRow_);
  custom->setContentsMargins(0, 0, 0, 0);
  widthField_ = new QSpinBox(customRow_);
  heightField_ = new QSpinBox(customRow_);
  widthField_->setObjectName(QStringLiteral("beautifyWidth"));
  heightField_->setObjectName(QStringLiteral("beautifyHeight"));
  for (QSpinBox* field : {widthField_, heightField_}) {
    field->setRange(1, 99999);
    field->setFixedWidth(70);
  }
  // Set before the signals are connected, so the starting numbers don't alter the style.
  widthField_->setValue(customWidth_);
  heightField_->setValue(customHeight_);
  custom->addWidget(widthField_);
  custom->addWidget(new QLabel(QStringLiteral("\u00D7"), customRow_));
  custom->addWidget(heightField_);
  custom->addWidget(new QLabel(tr("pixels"), customRow_));
  custom->addStretch();
  form->addRow(customRow_);
  auto customChanged = [this] {
    if (syncing_) return;
    customWidth_ = widthField_->value();
    customHeight_ = heightField_->value();
    applyCustomSize();
  };
  connect(widthField_, &QSpinBox::valueChanged, this, customChanged);
  connect(heightField_, &QSpinBox::valueChanged, this, customChanged);

  auto* presetRow = new QHBoxLayout;
  presetName_ = new QLineEdit(this);
  presetName_->setObjectName(QStringLiteral("beautifyPresetName"));
  presetName_->setPlaceholderText(tr("Name"));
  savePresetButton_ = new QPushButton(tr("Save Preset"), this);
  savePresetButton_->setObjectName(QStringLiteral("beautifySavePreset"));
  savePresetButton_->setEnabled(false);
  presetRow->addWidget(presetName_, 1);
  presetRow->addWidget(savePresetButton_);
  form->addRow(tr("Save as preset"), presetRow);
  connect(presetName_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Trimmed only to decide whether the button is enabled: a name of two spaces and a tab leaves
    // it off. The text saved is the field's own, untrimmed.
    QString trimmed = text;
    while (!trimmed.isEmpty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.chop(1);
    savePresetButton_->setEnabled(!trimmed.isEmpty());
  });
  connect(savePresetButton_, &QPushButton::clicked, this, [this] { savePreset(presetName_->text()); });

  column->addLayout(form);
  column->addStretch();
  auto* buttons = new QHBoxLayout;
  auto* copyButton = new QPushButton(tr("Copy"), this);
  copyButton->setObjectName(QStringLiteral("beautifyCopy"));
  copyButton->setShortcut(QKeySequence::Copy);
  auto* saveButton = new QPushButton(tr("Save"), this);
  saveButton->setObjectName(QStringLiteral("beautifySave"));
  saveButton->setShortcut(QKeySequence::Save);
  saveButton->setDefault(true);
  buttons->addWidget(copyButton);
  buttons->addStretch();
  buttons->addWidget(saveButton);
  column->addLayout(buttons);
  connect(copyButton, &QPushButton::clicked, this, [this] { copy(); });
  connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
}

// Rebuilds the list and selects presetID_ again by its ID. If that is empty or its preset is gone,
// the last row is chosen: with three presets there are four rows, and "Custom" is index 3.
void BeautifyPanel::fillPresets() {
  syncing_ = true;
  presetPicker_->clear();
  for (const BeautifyPreset& preset : beautify_.state().preferences().beautify.presets)
    presetPicker_->addItem(QString::fromStdString(preset.name), QString::fromStdString(preset.id.string()));
  presetPicker_->addItem(tr("Custom"), QString());
  int index = presetID_ ? presetPicker_->findData(QString::fromStdString(presetID_->string())) : -1;
  presetPicker_->setCurrentIndex(index >= 0 ? index : presetPicker_->count() - 1);
  syncing_ = false;
}

// The way every edit reaches the style. An equal style returns at once, which saves a render and
// ends any echo from the controls. style_ is assigned first because both calls below read it.
void BeautifyPanel::setStyle(const BeautifyStyle& style) {
  if (style == style_) return;
  style_ = style;
  syncControls();
  styleChanged();
}

void BeautifyPanel::applyCustomSize() {
  // A size that isn't allowed, perhaps a number still being typed, leaves the last good one in
  // place.
  if (!BeautifySize::allows(customWidth_) || !BeautifySize::allows(customHeight_)) return;
  BeautifyStyle next = style_;
  next.size = BeautifySize::canvas(customWidth_, customHeight_);
  setStyle(next);
}

// Copies the style into the controls, never the other way. It also rebuilds the rows below the
// background picker, so widgets there live only until the next sync and nothing should keep
// pointers to them.
void BeautifyPanel::syncControls() {
  syncing_ = true;
  backgroundPicker_->setCurrentIndex(int(kindOf(style_.background)));
  for (auto [slider, value] : {std::pair{padding_, style_.padding}, std::pair{corners_, style_.cornerRadius},
                               std::pair{shadow_, style_.shadow}}) {
    slider->setValue(value);
    if (auto* label = qobject_cast<QLabel*>(slider->property("valueLabel").value<QObject*>()))
      label->setText(QString::number(value));
  }
  // "custom" stands unless a preset has exactly the style's size; the first match wins.
  QString alias = QStringLiteral("custom");
  for (const BeautifySizePreset& preset : BeautifySize::presets())
    if (preset.size == style_.size) {
      alias = QString::fromUtf8(preset.alias.data(), int(preset.alias.size()));
      break;
    }
  sizePicker_->setCurrentIndex(sizePicker_->findData(alias));
  customRow_->setVisible(alias == QLatin1String("custom"));

  // The rows under the background picker follow the background.
  delete backgroundDetail_->layout();
  // A sync often starts from a click on one of these very buttons. Deleting it now would destroy
  // it inside its own signal, so deletion waits for the event loop.
  for (QWidget* child : backgroundDetail_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->deleteLater();
  auto* detail = new QVBoxLayout(backgroundDetail_);
  detail->setContentsMargins(0, 0, 0, 0);
  auto* swatches = new QHBoxLayout;
  swatches->setSpacing(6);
  // The handlers below copy this value. That stays right because a changed style rebuilds them
  // with a fresh copy.
  const BeautifyBackground background = style_.background;
  switch (background.kind) {
    case BeautifyBackground::Kind::solid: {
      for (const auto& preset : BeautifyBackground::solidPresets()) {
        QString name = tr(std::string(preset.name).c_str());
        auto* button = swatch(name, qColor(preset.color), preset.color == background.start, backgroundDetail_);
        BeautifyColor color = preset.color;
        connect(button, &QPushButton::clicked, this, [this, color] {
          BeautifyStyle next = style_;
          next.background = BeautifyBackground::solid(color);
          setStyle(next);
        });
        swatches->addWidget(button);
      }
      auto* well = new QPushButton(tr("Custom"), backgroundDetail_);
      connect(well, &QPushButton::clicked, this, [this, background] {
        QColor chosen = QColorDialog::getColor(qColor(background.start), this, tr("Custom"), QColorDialog::ShowAlphaChannel);
        // A cancelled dialog returns an invalid colour, and the style stays as it is.
        if (!chosen.isValid()) return;
        // Starts from style_ as it is after the dialog closes, so only the background is replaced.
        BeautifyStyle next = style_;
        next.background = BeautifyBackground::solid(beautifyColor(chosen));
        setStyle(next);
      });
      swatches->addWidget(well);
      swatches->addStretch();
      detail->addLayout(swatches);
      break;
    }
    case BeautifyBackground::Kind::gradient: {
      for (const BeautifyGradient& preset : BeautifyGradient::presets()) {
        // In bounding-box units this runs from the top left corner to the bottom right, whatever
        // the swatch's size.
        QLinearGradient fill(0, 0, 1, 1);
        fill.setCoordinateMode(QGradient::ObjectBoundingMode);
        fill.setColorAt(0, qColor(preset.start));
        fill.setColorAt(1, qColor(preset.end));
        auto* button = swatch(QString::fromStdString(preset.name), QBrush(fill),
                              preset.start == background.start && preset.end == background.end, backgroundDetail_);
        connect(button, &QPushButton::clicked, this, [this, preset] {
          BeautifyStyle next = style_;
          next.background = BeautifyBackground::gradient(preset.start, preset.end);
          setStyle(next);
        });
        swatches->addWidget(button);
      }
      swatches->addStretch();
      detail->addLayout(swatches);
      auto* wells = new QHBoxLayout;
      // Each button replaces one end of the gradient and keeps the other, so the result may match
      // no preset and then no swatch is ringed.
      for (bool isStart : {true, false}) {
        auto* well = new QPushButton(isStart ? tr("From") : tr("To"), backgroundDetail_);
        connect(well, &QPushButton::clicked, this, [this, background, isStart] {
          QColor chosen = QColorDialog::getColor(qColor(isStart ? background.start : background.end), this,
                                                 isStart ? tr("From") : tr("To"), QColorDialog::ShowAlphaChannel);
          if (!chosen.isValid()) return;
          BeautifyStyle next = style_;
          next.background = isStart ? BeautifyBackground::gradient(beautifyColor(chosen), background.end)
                                    : BeautifyBackground::gradient(background.start, beautifyColor(chosen));
          setStyle(next);
        });
        wells->addWidget(well);
      }
      detail->addLayout(wells);
      break;
    }
    case BeautifyBackground::Kind::transparent:
      // Not yet added to a layout in this case, so nothing else would free it. The swatch cases
      // above pass it to the detail layout, which then owns it.
      delete swatches;
      detail->addWidget(new QLabel(tr("Transparent around the shot. Saved as PNG."), backgroundDetail_));
      break;
    case BeautifyBackground::Kind::wallpaper:
      delete swatches;
      // Depends on wallpaper_, which render() fills; it syncs again after reading the picture so
      // that this text changes.
      detail->addWidget(new QLabel(wallpaper_ ? tr("The desktop picture of the display with the pointer.")
                                              : tr("This wallpaper can't be read as a picture, so the Meadow "
                                                   "gradient is used."),
                                   backgroundDetail_));
      break;
  }
  for (QLabel* label : backgroundDetail_->findChildren<QLabel*>()) label->setWordWrap(true);
  syncing_ = false;
}

// Worked out from the layout alone, without rendering, so the label can change at once while the
// preview waits.
QString BeautifyPanel::sizeText() const {
  BeautifyLayout layout({double(image_.width()), double(image_.height())}, scale_, style_);
  return tr("%1 \u00D7 %2 pixels").arg(std::lround(layout.canvas.width)).arg(std::lround(layout.canvas.height));
}

void BeautifyPanel::styleChanged() {
  sizeLabel_->setText(sizeText());
  // Raised now and not when the timer fires, so a render already under way is outdated at once. If
  // it began at 4, the count is now 5 and its result is dropped.
  ++*generation_;
  debounce_->start();
}

void BeautifyPanel::render() {
  // The picture is read once and kept for the panel's life. While it can't be read, each later
  // render with a wallpaper background tries again.
  if (style_.background.kind == BeautifyBackground::Kind::wallpaper && !wallpaper_) {
    wallpaper_ = beautify_.desktopPicture();
    if (wallpaper_) syncControls();
  }
  int started = *generation_;
  std::optional<QImage> wallpaper = style_.background.kind == BeautifyBackground::Kind::wallpaper ? wallpaper_ : std::nullopt;
  Background::run(
      Background::pool(), this,
      [image = image_, scale = scale_, style = style_, wallpaper] {
        auto rendered = Beautifier::render(image, scale, style, wallpaper, false);
        std::optional<QImage> result;
        if (rendered) result = rendered->image;
        return result;
      },
      [this, started](std::optional<QImage> result) {
        // A newer style has started its own render; this one is dropped.
        if (*generation_ != started) return;
        preview_ = result;
        if (result) {
          QPixmap pixmap = QPixmap::fromImage(*result);
          // Fitted to the label's size at the moment the result arrives, not when the render
          // began.
          QSize room = previewLabel_->size();
          previewLabel_->setPixmap(pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        } else {
          previewLabel_->setPixmap({});
          previewLabel_->setText(tr("Rendering\u2026"));
        }
      });
}

// Renders in full on the spot, so edits still waiting for the timer are included. Empty when the
// render fails.
std::optional<std::pair<QImage, double>> BeautifyPanel::finished() {
  std::optional<QImage> wallpaper;
  if (style_.background.kind == BeautifyBackground::Kind::wallpaper) {
    if (!wallpaper_) wallpaper_ = beautify_.desktopPicture();
    wallpaper = wallpaper_;
  }
  auto rendered = Beautifier::render(image_, scale_, style_, wallpaper, false);
  if (!rendered) return std::nullopt;
  return std::pair{rendered->image, rendered->scale};
}

// Shows the line under the preview; an empty note hides it.
void BeautifyPanel::setNote(const QString& note) {
  note_ = note;
  noteLabel_->setText(note);
  noteLabel_->setVisible(!note.isEmpty());
}

void BeautifyPanel::copy() {
  auto output = finished();
  // copyBeautified returns a message on failure, so a value here means the copy failed. It isn't
  // called when there is no image.
  if (!output || beautify_.copyBeautified(output->first, output->second)) {
    QApplication::beep();
    return;
  }
  setNote(tr("Copied"));
}

void BeautifyPanel::save() {
  auto output = finished();
  if (!output) {
    QApplication::beep();
    return;
  }
  auto saved = beautify_.saveBeautified(output->first, output->second, style_, baseName_);
  if (auto* problem = std::get_if<std::string>(&saved)) {
    setNote(QString::fromStdString(*problem));
    return;
  }
  const auto& url = std::get<std::filesystem::path>(saved);
  // Names only the file and its nearest folder: "/home/me/Pictures/shot.png" reads as "Saved
  // shot.png in Pictures".
  setNote(tr("Saved %1 in %2")
              .arg(QString::fromStdString(url.filename().string()), QString::fromStdString(url.parent_path().filename().string())));
}

void BeautifyPanel::savePreset(const QString& name) {
  // A copy, so a refused name leaves the real preferences untouched; they are replaced only after
  // the save succeeds.
  CapturePreferences preferences = beautify_.state().preferences();
  auto saved = preferences.beautify.save(style_, name.toStdString());
  if (auto* error = std::get_if<BeautifyNameError>(&saved)) {
    setNote(QString::fromStdString(error->message));
    return;
  }
  const BeautifyPreset& preset = std::get<BeautifyPreset>(saved);
  beautify_.state().setPreferences(preferences);
  presetID_ = preset.id;
  // Filled once presetID_ names the new preset, so that the picker selects it.
  fillPresets();
  presetName_->clear();
  setNote(tr("Saved the preset %1").arg(QString::fromStdString(preset.name)));
}

}  // namespace pictrove
