/*
 * Puts one ExportSession behind a window of fixed width and keeps the widgets in step with it.
 * Clicks go to the session, which holds the format, the preset, the progress and the result. Its
 * changed signal leads to refresh(), which sets texts, visibility and enabled state anew from what
 * the session says. The preset buttons alone are deleted and made again, when the session's format
 * is no longer the one they were made for.
 */
#include "App/Export/ExportWindow.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Shell/MakerPalette.h"
#include "Core/Base/EnumTable.h"

namespace pictrove {

namespace {

// Makes a wrapping label in a colour and a multiple of the default font size. The colour is read
// once with current(), so the label keeps the one in force when it was made.
QLabel* textLine(QWidget* parent, const AdaptiveColor& colour, double scale) {
  auto* label = new QLabel(parent);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour.current());
  label->setPalette(p);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * scale);
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

}  // namespace

ExportWindow::ExportWindow(const std::filesystem::path& recording, RecordingService& service)
    : session_(std::make_unique<ExportSession>(recording, service)) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(tr("Export %1").arg(QString::fromStdString(recording.stem().string())));
  setFixedWidth(440);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  thumbnail_ = new QLabel(this);
  thumbnail_->setFixedSize(96, 60);
  thumbnail_->setAlignment(Qt::AlignCenter);
  thumbnail_->setAutoFillBackground(true);
  QPalette ink = thumbnail_->palette();
  ink.setColor(QPalette::Window, MakerPalette::ink.current());
  thumbnail_->setPalette(ink);
  header->addWidget(thumbnail_);
  auto* names = new QVBoxLayout;
  names->setSpacing(4);
  auto* name = textLine(this, MakerPalette::ink, 1.1);
  // The name is elided to one line below, so it mustn't wrap as textLine() sets it up to do.
  name->setWordWrap(false);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  // Cut in the middle with "…" to the room beside the thumbnail, measured in
  // the heading's own bold, larger font.
  const QString fileName = QString::fromStdString(recording.filename().string());
  // With the widths set above this is 440 - 20 - 20 - 96 - 12 = 292 pixels. It relies on
  // setFixedWidth() having run already, as width() would otherwise give the widget's initial size.
  const int room = width() - column->contentsMargins().left() - column->contentsMargins().right() -
                   thumbnail_->width() - header->spacing();
  name->setText(QFontMetrics(bold).elidedText(fileName, Qt::ElideMiddle, room));
  name->setToolTip(fileName);
  name->setObjectName(QStringLiteral("exportHeading"));
  names->addWidget(name);
  source_ = textLine(this, MakerPalette::muted, 0.85);
  names->addWidget(source_);
  header->addLayout(names, 1);
  column->addLayout(header);

  auto* formats = new QHBoxLayout;
  formats->setSpacing(0);
  auto* formatGroup = new QButtonGroup(this);
  // The tuples hold the addresses of gif_ and mp4_, so the loop fills in the members themselves.
  for (auto [button, label, format] : {std::tuple{&gif_, "GIF", ExportSession::Format::gif},
                                       std::tuple{&mp4_, "MP4", ExportSession::Format::mp4}}) {
    *button = new QToolButton(this);
    (*button)->setText(QString::fromLatin1(label));
    (*button)->setCheckable(true);
    (*button)->setAccessibleName(tr("Format"));
    formatGroup->addButton(*button);
    formats->addWidget(*button);
    ExportSession::Format chosen = format;
    // clicked isn't emitted by setChecked(), so refresh() can set the checked button without
    // calling setFormat() again.
    connect(*button, &QToolButton::clicked, this, [this, chosen] { session_->setFormat(chosen); });
  }
  gif_->setChecked(true);
  formats->addStretch(1);
  column->addLayout(formats);

  presetColumn_ = new QVBoxLayout;
  presetColumn_->setSpacing(4);
  presetGroup_ = new QButtonGroup(this);
  column->addLayout(presetColumn_);

  summary_ = textLine(this, MakerPalette::body, 0.95);
  column->addWidget(summary_);
  note_ = textLine(this, MakerPalette::muted, 0.85);
  column->addWidget(note_);
  progress_ = new QProgressBar(this);
  // Progress comes as a fraction and the bar counts in whole steps, so refresh() multiplies by
  // this same 1000; the two must change together.
  progress_->setRange(0, 1000);
  progress_->setTextVisible(false);
  column->addWidget(progress_);
  status_ = textLine(this, MakerPalette::body, 0.85);
  // Room for two lines and 2 pixels more: a line spacing of 15 gives 32. A long message can't
  // stretch the window beyond that.
  status_->setMaximumHeight(status_->fontMetrics().lineSpacing() * 2 + 2);
  column->addWidget(status_);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  reveal_ = new QPushButton(tr("Show in Folder"), this);
  close_ = new QPushButton(tr("Close"), this);
  stop_ = new QPushButton(tr("Stop"), this);
  export_ = new QPushButton(tr("Export"), this);
  export_->setDefault(true);
  for (QPushButton* button : {reveal_, close_, stop_, export_}) buttons->addWidget(button);
  column->addLayout(buttons);
  connect(reveal_, &QPushButton::clicked, session_.get(), &ExportSession::reveal);
  connect(close_, &QPushButton::clicked, this, &ExportWindow::stopAndClose);
  connect(stop_, &QPushButton::clicked, session_.get(), &ExportSession::stop);
  connect(export_, &QPushButton::clicked, session_.get(), &ExportSession::startExport);
  // Escape does nothing while an export runs; ending one takes the Stop button.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] {
    if (!session_->isExporting()) stopAndClose();
  });

  connect(session_.get(), &ExportSession::changed, this, &ExportWindow::refresh);
  // Needed here although refresh() can rebuild too: shownFormat_ starts as gif, so for a session
  // that starts with GIF, refresh() would see no difference and leave the presets empty. It comes
  // first so that refresh() also sets the enabled state of the new buttons.
  rebuildPresets();
  refresh();
}

// The members go before the QWidget base, so the session is destroyed while the child widgets
// still exist; its connections end with it.
ExportWindow::~ExportWindow() = default;

QToolButton* ExportWindow::formatButton(ExportSession::Format format) const {
  return format == ExportSession::Format::gif ? gif_ : mp4_;
}

// Replaces the preset buttons with those of the session's format. The old ones are deleted at
// once, which also takes them out of the layout and the group, so this mustn't run inside a preset
// button's own signal.
void ExportWindow::rebuildPresets() {
  for (QRadioButton* button : presets_) delete button;
  presets_.clear();
  // Noted so that refresh(), which runs at every change, leaves the buttons alone until the format
  // differs again.
  shownFormat_ = session_->format();
  auto add = [this](const QString& title, bool checked, std::function<void()> choose) {
    auto* button = new QRadioButton(title, this);
    // Checked before toggled is connected, so showing the current preset doesn't set it on the
    // session again.
    button->setChecked(checked);
    button->setAccessibleDescription(tr("Preset"));
    presetGroup_->addButton(button);
    presetColumn_->addWidget(button);
    // Moving from one preset to another toggles two buttons, one off and one on; only the one
    // turned on makes the choice.
    connect(button, &QRadioButton::toggled, this, [choose = std::move(choose)](bool on) {
      if (on) choose();
    });
    presets_.push_back(button);
  };
  if (shownFormat_ == ExportSession::Format::gif) {
    // The buttons follow the listed cases and their order, so a preset added there appears here
    // without a change.
    for (const auto& c : EnumTraits<GIFPreset>::cases) {
      GIFPreset preset = c.value;
      add(QString::fromUtf8(std::string(title(preset)).c_str()), preset == session_->gifPreset(),
          [this, preset] { session_->setGifPreset(preset); });
    }
  } else {
    for (const auto& c : EnumTraits<VideoPreset>::cases) {
      VideoPreset preset = c.value;
      add(QString::fromUtf8(std::string(title(preset)).c_str()), preset == session_->videoPreset(),
          [this, preset] { session_->setVideoPreset(preset); });
    }
  }
}

QString ExportWindow::sourceText() const { return session_->source(); }

// Empty while the session has no summary, and refresh() then hides the line instead of showing a
// sentence with a gap.
QString ExportWindow::summaryText() const {
  QString summary = session_->summary();
  if (summary.isEmpty()) return {};
  return tr("Makes %1. Never larger or faster than the recording.").arg(summary);
}

QString ExportWindow::noteText() const {
  if (session_->format() == ExportSession::Format::gif)
    return tr("GIFs have no sound. Save GIF on Quick Access uses the preset from Settings, Recording.");
  return tr("H.264 with the sound, plays everywhere. The recording stays as it is.");
}

QString ExportWindow::statusText() const { return session_->status().value_or(QString()); }

// Runs at every change of the session and once from the constructor. It reads everything afresh,
// so it doesn't matter what changed or how often it is called.
void ExportWindow::refresh() {
  // Before the enabling below, so that buttons made here get the right state too.
  if (shownFormat_ != session_->format()) rebuildPresets();
  bool exporting = session_->isExporting();
  // Scaled to cover the label, then cut from the top left corner: a picture of 1920 by 1080
  // becomes about 107 by 60 and loses the right edge down to 96. Without a picture the label stays
  // as it is.
  if (const auto& picture = session_->thumbnail())
    thumbnail_->setPixmap(QPixmap::fromImage(picture->scaled(thumbnail_->size(), Qt::KeepAspectRatioByExpanding,
                                                             Qt::SmoothTransformation)
                                                 .copy(QRect(QPoint(0, 0), thumbnail_->size()))));
  source_->setText(sourceText());
  summary_->setText(summaryText());
  summary_->setVisible(!summary_->text().isEmpty());
  note_->setText(noteText());
  progress_->setVisible(exporting);
  // A progress of 0.375 gives 375; with none the bar goes back to 0.
  progress_->setValue(static_cast<int>(session_->progress().value_or(0) * 1000));
  status_->setText(statusText());
  // Asks whether there is a status, not whether it has text: one that is set but empty still keeps
  // its line.
  status_->setVisible(session_->status().has_value());
  reveal_->setVisible(session_->exported().has_value());
  close_->setVisible(!exporting);
  stop_->setVisible(exporting);
  export_->setEnabled(!exporting);
  for (QWidget* control : std::initializer_list<QWidget*>{gif_, mp4_}) control->setEnabled(!exporting);
  for (QRadioButton* button : presets_) button->setEnabled(!exporting);
  // In an exclusive group the checked button ignores setChecked(false). Going from GIF to MP4, the
  // first call changes nothing and the second checks MP4, which unchecks GIF.
  gif_->setChecked(session_->format() == ExportSession::Format::gif);
  mp4_->setChecked(session_->format() == ExportSession::Format::mp4);
  // Lines shown or hidden above change the height needed; the width stays fixed.
  adjustSize();
}

void ExportWindow::stopAndClose() {
  // Called without asking whether an export runs. The Close button is visible and Escape acts only
  // when none does, so stop() has to accept being called idle.
  session_->stop();
  close();
}

}  // namespace pictrove
