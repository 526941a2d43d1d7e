/*
 * Shows an answer session in widgets: refresh() reads the session's answer, problem and busy state
 * and brings the text area, the problem line and the buttons in line with them. New answer text
 * waits for a short timer, while problem and busy changes refresh at once. The area is filled
 * through append(), which splits long paragraphs, and shown_ remembers what is already there, so a
 * growing answer needs only its new end.
 */
#include "App/AI/AnswerPanel.h"

#include <algorithm>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "App/AI/AnswerSession.h"
#include "App/Settings/SettingsForm.h"
#include "App/Shell/MakerPalette.h"
#include "Platform/ClipboardWriter.h"

namespace pictrove {

// `placeholder`, `canStart` and `start` must be set, as they are called unchecked;
// `standingProblem` may be empty. The constructor ends in refresh(), so whatever these functions
// read must exist before the panel is made.
AnswerPanel::AnswerPanel(AnswerSession& session, ClipboardWriter& clipboard, Behaviour behaviour, QWidget* parent)
    : QWidget(parent), session_(session), clipboard_(clipboard), behaviour_(std::move(behaviour)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);

  answer_ = new QPlainTextEdit;
  answer_->setObjectName(QStringLiteral("answer"));
  answer_->setReadOnly(true);
  answer_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  answer_->setFrameShape(QFrame::NoFrame);
  answer_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  answer_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border-radius: 8px; padding: 10px; }")
                             .arg(MakerPalette::raised.current().name()));
  layout->addWidget(answer_, 1);

  problem_ = answerCaption(QString(), true);
  problem_->setObjectName(QStringLiteral("problem"));
  problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(problem_);

  auto* row = new QHBoxLayout;
  progress_ = new QProgressBar;
  // A range of 0 to 0 makes Qt show a moving busy bar instead of a percentage.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedSize(60, 8);
  row->addWidget(progress_);
  row->addStretch(1);
  copy_ = new QPushButton(tr("Copy"));
  copy_->setObjectName(QStringLiteral("copy"));
  copy_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  copy_->setAutoDefault(false);
  row->addWidget(copy_);
  stop_ = new QPushButton(tr("Stop"));
  stop_->setObjectName(QStringLiteral("stop"));
  stop_->setAutoDefault(false);
  row->addWidget(stop_);
  start_ = new QPushButton(behaviour_.startTitle);
  start_->setObjectName(QStringLiteral("start"));
  start_->setAutoDefault(false);
  if (behaviour_.startIsProminent) {
    start_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    start_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 5px; padding: 4px "
                                         "14px; } QPushButton:disabled { background: %3; color: %4; }")
                              .arg(MakerPalette::action.current().name(), MakerPalette::actionInk.current().name(),
                                   MakerPalette::rule.current().name(), MakerPalette::muted.current().name()));
  }
  row->addWidget(start_);
  layout->addLayout(row);

  // Takes the session's text, not the area's, so the paragraph breaks added by append() don't
  // reach the clipboard.
  connect(copy_, &QPushButton::clicked, this, [this] {
    if (session_.answer()) clipboard_.copyText(*session_.answer());
  });
  connect(stop_, &QPushButton::clicked, this, [this] { session_.stop(); });
  // Asked again at the press, because the button's enabled state dates from the last refresh.
  connect(start_, &QPushButton::clicked, this, [this] {
    if (behaviour_.canStart()) behaviour_.start();
  });
  nextFrame_.setSingleShot(true);
  nextFrame_.setInterval(16);
  connect(&nextFrame_, &QTimer::timeout, this, &AnswerPanel::refresh);
  // A running timer isn't restarted, so a steady stream of pieces can't keep putting the refresh
  // off.
  connect(&session_, &AnswerSession::answerChanged, this, [this] {
    if (!nextFrame_.isActive()) nextFrame_.start();
  });
  for (auto signal : {&AnswerSession::problemChanged, &AnswerSession::busyChanged})
    connect(&session_, signal, this, &AnswerPanel::refresh);
  refresh();
}

void AnswerPanel::append(const QString& text) {
  QTextCursor end(answer_->document());
  end.movePosition(QTextCursor::End);
  // A block's length counts its closing separator, hence the minus one. An earlier piece may have
  // left this paragraph partly filled.
  int inParagraph = end.block().length() - 1;
  for (qsizetype at = 0; at <= text.size();) {
    const qsizetype newline = text.indexOf(QLatin1Char('\n'), at);
    const qsizetype lineEnd = newline < 0 ? text.size() : newline;
    // With 2000 characters in the paragraph and 100 to add, 48 fit. If the last space among those
    // is the 41st character, 41 go in, a new paragraph opens and the other 59 follow there. In a
    // full paragraph `cut` equals `at`, so only a new paragraph is opened.
    while (lineEnd - at > longestParagraph - inParagraph) {
      qsizetype cut = at + std::max(0, longestParagraph - inParagraph);
      const qsizetype space = cut > at ? text.lastIndexOf(QLatin1Char(' '), cut - 1) : -1;
      // A space counts only less than 512 characters before the limit; otherwise the run is cut at
      // the limit, so that paragraphs don't end up very short.
      if (space >= at && cut - space < longestParagraph / 4) cut = space + 1;
      else if (cut > at && text[cut - 1].isHighSurrogate()) --cut;  // never half a character
      end.insertText(text.mid(at, cut - at));
      end.insertBlock();
      at = cut;
      inParagraph = 0;
    }
    end.insertText(text.mid(at, lineEnd - at));
    inParagraph += int(lineEnd - at);
    if (newline < 0) break;
    end.insertBlock();
    inParagraph = 0;
    at = lineEnd + 1;
  }
}

void AnswerPanel::refresh() {
  // This pass shows whatever the timer was waiting to show.
  nextFrame_.stop();
  const bool busy = session_.isBusy();
  const std::optional<std::string>& answer = session_.answer();
  // With "Hel" shown and "Hello" in the session, only "lo" is added. An answer that doesn't begin
  // with the shown text takes the next branch and is laid out whole.
  if (answer && shown_ && answer->size() > shown_->size() && answer->starts_with(*shown_)) {
    // A growing answer: only what came is laid out, not the whole again.
    append(QString::fromUtf8(answer->data() + shown_->size(), qsizetype(answer->size() - shown_->size())));
    shown_ = answer;
  } else if (answer && answer != shown_) {
    answer_->clear();
    append(QString::fromStdString(*answer));
    shown_ = answer;
  } else if (!answer) {
    const QString text = behaviour_.placeholder();
    if (answer_->toPlainText() != text) answer_->setPlainText(text);
    shown_ = answer;
  }
  QPalette colours = answer_->palette();
  colours.setColor(QPalette::Text, (answer ? MakerPalette::ink : MakerPalette::muted).current());
  answer_->setPalette(colours);

  // The session's own problem goes before the standing one.
  std::optional<std::string> problem = session_.problem();
  if (!problem && behaviour_.standingProblem) problem = behaviour_.standingProblem();
  problem_->setText(problem ? QString::fromStdString(*problem) : QString());
  problem_->setVisible(problem.has_value());

  progress_->setVisible(busy);
  copy_->setEnabled(answer.has_value());
  stop_->setVisible(busy);
  start_->setVisible(!busy);
  start_->setEnabled(behaviour_.canStart());
}

void applyAnswerWindowLook(QWidget& window) {
  window.setAutoFillBackground(true);
  // Starts from the window's own palette, so the other colour roles stay as they were.
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, MakerPalette::paper.current());
  palette.setColor(QPalette::Highlight, MakerPalette::accent.current());
  window.setPalette(palette);
}

void bringUp(QWidget& window) {
  // On a 1920 by 1040 area at the origin, a 600 by 400 window goes to 660, 320. Without a screen
  // it stays where it is.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
  window.show();
  window.raise();
  window.activateWindow();
}

QLabel* answerCaption(const QString& text, bool warning) {
  return SettingsForm::captionLabel(text, warning ? MakerPalette::warning : MakerPalette::muted);
}

}  // namespace pictrove
