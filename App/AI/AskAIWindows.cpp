/*
 * Puts one Ask AI session on screen: the question field beside a thumbnail, the line saying where
 * the question goes, and the answer panel. Typed text goes into the session, whose signals refresh
 * the panel, and changes of engine, route or consent refresh the disclosure as well. Return in the
 * field and the panel's start action both end in the session's ask(), and both are held back while
 * engineProblem() has something to say.
 */
#include "App/AI/AskAIWindows.h"

#include <algorithm>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "App/AI/AIController.h"
#include "App/AI/AIWindows.h"
#include "App/AI/AnswerPanel.h"
#include "App/Shell/CloseKeys.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

namespace {

// The image fitted inside 120 × 80, with rounded corners.
QPixmap thumbnail(const QImage& image) {
  if (image.isNull()) return {};
  // Scaled for the device pixel ratio of 2 set at the end: a 1920 × 1080 image becomes 240 × 135
  // pixels and shows as 120 wide and 67.5 high. Smaller images are scaled up.
  QImage fitted = image.scaled(QSize(120, 80) * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPixmap rounded(fitted.size());
  // A new pixmap's content is undefined, and the clipped corners are not painted over.
  rounded.fill(Qt::transparent);
  QPainter painter(&rounded);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rounded.rect()), 12, 12);
  painter.setClipPath(clip);
  painter.drawImage(0, 0, fitted);
  painter.end();
  rounded.setDevicePixelRatio(2);
  return rounded;
}

}  // namespace

AskAIWindow::AskAIWindow(std::unique_ptr<AskAISession> session, ClipboardWriter& clipboard)
    : QWidget(nullptr, Qt::Window), session_(std::move(session)) {
  setObjectName(QStringLiteral("askAIWindow"));
  setWindowTitle(tr("Ask AI about %1").arg(QString::fromStdString(session_->title())));
  CloseKeys::install(*this);
  setMinimumSize(440, 340);
  resize(560, 460);
  applyAnswerWindowLook(*this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  auto* picture = new QLabel;
  picture->setObjectName(QStringLiteral("thumbnail"));
  picture->setPixmap(thumbnail(session_->image()));
  top->addWidget(picture, 0, Qt::AlignTop);
  question_ = new QPlainTextEdit;
  question_->setObjectName(QStringLiteral("question"));
  question_->setPlaceholderText(tr("What do you want to know about this screenshot?"));
  question_->setTabChangesFocus(true);
  // The filter sees Return before the field turns it into a new line.
  question_->installEventFilter(this);
  top->addWidget(question_, 1, Qt::AlignTop);
  layout->addLayout(top);

  disclosure_ = answerCaption(session_->disclosure(), false);
  disclosure_->setObjectName(QStringLiteral("disclosure"));
  layout->addWidget(disclosure_);

  // The panel's callbacks hold this plain pointer. The window's members go before its child
  // widgets, so the panel must not call them from its destructor.
  AskAISession* s = session_.get();
  AnswerPanel::Behaviour behaviour;
  behaviour.placeholder = [s] { return s->placeholder(); };
  behaviour.standingProblem = [s] { return s->engineProblem(); };
  behaviour.startTitle = tr("Ask");
  behaviour.canStart = [s] { return !Unicode::trimmed(s->question()).empty() && !s->engineProblem(); };
  behaviour.start = [s] { s->ask(); };
  behaviour.startIsProminent = true;
  panel_ = new AnswerPanel(*s, clipboard, std::move(behaviour));
  layout->addWidget(panel_, 1);

  connect(question_, &QPlainTextEdit::textChanged, this, [this] {
    session_->setQuestion(question_->toPlainText().toStdString());
    fitQuestion();
  });
  connect(s, &AskAISession::questionChanged, panel_, &AnswerPanel::refresh);
  connect(s, &AskAISession::busyChanged, this, &AskAIWindow::refresh);
  sibra::SibraAI& ai = s->ai().sibraAI();
  for (auto signal : {&sibra::SibraAI::engineChanged, &sibra::SibraAI::routeChanged, &sibra::SibraAI::consentedChanged})
    connect(&ai, signal, this, &AskAIWindow::refresh);
  fitQuestion();
}

AskAIWindow::~AskAIWindow() = default;

void AskAIWindow::refresh() {
  disclosure_->setText(session_->disclosure());
  panel_->refresh();
}

void AskAIWindow::fitQuestion() {
  // Two lines at first, growing to five.
  const int line = question_->fontMetrics().lineSpacing();
  // A plain text document reports its height in lines, not pixels: one line gives 2, three give 3,
  // and nine give 5 with the rest scrolled.
  const int lines = std::clamp(int(question_->document()->size().height()), 2, 5);
  const int frame = 2 * question_->frameWidth() + int(2 * question_->document()->documentMargin());
  question_->setFixedHeight(lines * line + frame);
}

void AskAIWindow::closeEvent(QCloseEvent* event) {
  // Closing only hides the window, which its list still owns, so the request would otherwise run
  // on.
  session_->stop();
  QWidget::closeEvent(event);
}

bool AskAIWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == question_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Return asks; Shift+Return starts a new line; Ctrl+Return is the Ask button's.
    if (enter && key->modifiers() == Qt::NoModifier) {
      // The key is swallowed even when nothing can be asked, so Return adds no line to the
      // question.
      if (!session_->engineProblem()) session_->ask();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

namespace AskAIWindows {

std::vector<std::unique_ptr<AskAIWindow>>& windows(AIController& ai) { return ai.windows().askAI; }

AskAIWindow& show(std::unique_ptr<AskAISession> session) {
  // Taken before the session is moved from, since the order in which the arguments below are
  // evaluated is not fixed.
  AIController& ai = session->ai();
  return showFurther(windows(ai), std::make_unique<AskAIWindow>(std::move(session), ai.clipboard()));
}

}  // namespace AskAIWindows
}  // namespace pictrove
