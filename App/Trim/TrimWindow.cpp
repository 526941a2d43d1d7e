/*
 * Asks the person for a range of a recording and gives it back through a callback. ask() inspects
 * the recording on the background pool, then builds the session and a window that owns it. The
 * controls act on the session, whose changed signal brings refresh() to update the button and
 * labels. Save, Cancel, closing and destruction all meet in finish(), which passes on the first
 * answer and ignores later ones.
 */
#include "App/Trim/TrimWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Shell/MakerPalette.h"
#include "App/Shell/Symbols.h"
#include "App/Trim/Filmstrip.h"
#include "MediaModule/QtMultimedia/MediaPreviewPlayer.h"
#include "Recording/RecordingTrimmer.h"
#include "Background/Background.h"

namespace pictrove {

void TrimWindow::ask(const std::filesystem::path& recording, TrimSession::Purpose purpose, Answer answer,
                     PlayerFactory makePlayer) {
  // The inspection runs on the pool; the second function builds widgets, which Qt allows only on
  // the GUI thread, hence the application object as its context.
  Background::run(
      Background::pool(), QCoreApplication::instance(), [recording] { return RecordingTrimmer::inspect(recording); },
      [recording, purpose, answer = std::move(answer), makePlayer = std::move(makePlayer)](auto inspected) mutable {
        auto* facts = std::get_if<RecordingTrimmer::Inspection>(&inspected);
        // Written as a negation so that a NaN duration is turned down along with zero and negative
        // ones. The caller then gets the same nullopt as for a cancel, and no window appears.
        if (facts == nullptr || !(facts->duration > 0)) {
          answer(std::nullopt);
          return;
        }
        std::unique_ptr<PreviewPlayer> player =
            makePlayer ? makePlayer(recording) : std::make_unique<MediaPreviewPlayer>(recording);
        auto session = std::make_unique<TrimSession>(recording, facts->duration, facts->frameRate, purpose,
                                                     std::move(player));
        // Nothing holds this pointer afterwards: WA_DeleteOnClose, set in the constructor, makes
        // the window delete itself when closed.
        auto* window = new TrimWindow(std::move(session), std::move(answer));
        window->show();
        window->raise();
        window->activateWindow();
      });
}

TrimWindow::TrimWindow(std::unique_ptr<TrimSession> session, Answer answer)
    : session_(std::move(session)), answer_(std::move(answer)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(session_->purpose() == TrimSession::Purpose::newRecording
                     ? tr("Trim Recording")
                     : tr("Trim %1").arg(QString::fromStdString(session_->url().stem().string())));
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, MakerPalette::paper.current());
  colours.setColor(QPalette::Highlight, MakerPalette::accent.current());
  setPalette(colours);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  QWidget* surface = session_->player().surface(this);
  surface->setObjectName(QStringLiteral("preview"));
  // The selector names the surface, so its child widgets don't inherit the border.
  surface->setStyleSheet(QStringLiteral("#preview { border: 1px solid %1; border-radius: 12px; }")
                             .arg(MakerPalette::rule.current().name()));
  // The only stretch in the column, so extra height goes to the preview while the strip keeps its
  // fixed height.
  column->addWidget(surface, 1);
  filmstrip_ = new Filmstrip(*session_, this);
  column->addWidget(filmstrip_);

  auto* times = new QHBoxLayout;
  times->setSpacing(14);
  play_ = new QToolButton(this);
  play_->setAutoRaise(true);
  connect(play_, &QToolButton::clicked, session_.get(), &TrimSession::togglePlay);
  times->addWidget(play_);
  QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  QPalette bodyText = palette();
  bodyText.setColor(QPalette::WindowText, MakerPalette::body.current());
  // Fills the three label members through their addresses; the length is recoloured below, as it
  // follows from the other two.
  for (QLabel** label : {&start_, &end_, &length_}) {
    *label = new QLabel(this);
    (*label)->setFont(digits);
    (*label)->setPalette(bodyText);
    times->addWidget(*label);
  }
  QPalette mutedText = palette();
  mutedText.setColor(QPalette::WindowText, MakerPalette::muted.current());
  length_->setPalette(mutedText);
  times->addStretch(1);
  column->addLayout(times);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  auto* noteLabel = new QLabel(note(), this);
  noteLabel->setWordWrap(true);
  noteLabel->setPalette(mutedText);
  QFont caption = noteLabel->font();
  caption.setPointSizeF(caption.pointSizeF() * 0.85);
  noteLabel->setFont(caption);
  buttons->addWidget(noteLabel, 1);
  cancel_ = new QPushButton(tr("Cancel"), this);
  save_ = new QPushButton(tr("Save"), this);
  save_->setDefault(true);
  save_->setAutoDefault(true);
  connect(cancel_, &QPushButton::clicked, this, &TrimWindow::cancel);
  connect(save_, &QPushButton::clicked, this, &TrimWindow::saveRange);
  buttons->addWidget(cancel_);
  buttons->addWidget(save_);
  column->addLayout(buttons);

  auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
  connect(space, &QShortcut::activated, session_.get(), &TrimSession::togglePlay);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &TrimWindow::cancel);
  // Return and the keypad's Enter are separate keys in Qt, so each needs its own shortcut.
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* save = new QShortcut(QKeySequence(key), this);
    connect(save, &QShortcut::activated, this, &TrimWindow::saveRange);
  }
  // Space belongs to the window, not to the focused button.
  for (QWidget* control : std::initializer_list<QWidget*>{play_, cancel_, save_}) control->setFocusPolicy(Qt::NoFocus);

  // The 32 is the layout's margins, 16 on either side, which leaves at least 620 x 460 for the
  // content.
  setMinimumSize(620 + 32, 460 + 32);
  resize(760, 560);
  connect(session_.get(), &TrimSession::changed, this, &TrimWindow::refresh);
  // The labels and the play button have no text or icon until this first call, as the session
  // signals only later changes.
  refresh();
}

// Covers a window destroyed without being closed, so the caller still hears. After an earlier
// answer this does nothing.
TrimWindow::~TrimWindow() { finish(std::nullopt); }

QString TrimWindow::note() const {
  // The two purposes treat the original differently, so the note says what Cancel or Save means
  // for it.
  if (session_->purpose() == TrimSession::Purpose::newRecording)
    return QStringLiteral("Drag the green handles to cut the start and the end. Cancel keeps the whole recording.");
  return QStringLiteral("Save writes a new file, \"%1.mp4\". This recording stays as it is.")
      .arg(QString::fromStdString(RecordingTrim::trimmedBaseName(session_->url().string())));
}

QString TrimWindow::startText() const {
  return tr("Start %1").arg(QString::fromStdString(RecordingTrim::label(session_->trim().start)));
}

QString TrimWindow::endText() const {
  return tr("End %1").arg(QString::fromStdString(RecordingTrim::label(session_->trim().end)));
}

QString TrimWindow::lengthText() const {
  return tr("Length %1").arg(QString::fromStdString(RecordingTrim::label(session_->trim().length())));
}

// Runs on every change of the session, including each move of the playhead during playback, so it
// only sets texts and the icon.
void TrimWindow::refresh() {
  bool playing = session_->playing();
  play_->setIcon(Symbols::icon(playing ? "pause.fill" : "play.fill"));
  play_->setText(playing ? tr("Pause") : tr("Play"));
  play_->setToolTip(playing ? tr("Pause (Space)") : tr("Play (Space)"));
  // The tool button shows just its icon by default, so the text serves as its name for screen
  // readers.
  play_->setAccessibleName(play_->text());
  start_->setText(startText());
  end_->setText(endText());
  length_->setText(lengthText());
}

void TrimWindow::saveRange() {
  // Must come before close(): closeEvent() answers nullopt, and the chosen range would be lost if
  // that came first.
  finish(session_->trim());
  close();
}

void TrimWindow::cancel() {
  finish(std::nullopt);
  close();
}

void TrimWindow::closeEvent(QCloseEvent* event) {
  // Closing from the title bar counts as a cancel. After Save or Cancel the answer is already gone
  // and this call has no effect.
  finish(std::nullopt);
  event->accept();
}

void TrimWindow::finish(std::optional<RecordingTrim> range) {
  // Whoever answers first takes the answer, so the caller hears once.
  Answer answer = std::move(answer_);
  // A moved-from std::function may still hold something, so it is emptied explicitly; the check
  // below relies on that in later calls.
  answer_ = nullptr;
  if (!answer) return;
  // Playback, timer and decoding are stopped before the caller runs, so the preview is no longer
  // playing while it acts on the range. The answer is a local by now and doesn't depend on the
  // window's member.
  session_->close();
  answer(range);
}

}  // namespace pictrove
