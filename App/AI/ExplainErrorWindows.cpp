/*
 * Puts a window around one explain session: a folded view of the text that was read, a line
 * telling where it is sent, and the panel for the answer. show() adds the window to the
 * controller's list and then starts the request. From there on, changes of the session's busy
 * state lead to refresh().
 */
#include "App/AI/ExplainErrorWindows.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/AI/AIController.h"
#include "App/AI/AIWindows.h"
#include "App/AI/AnswerPanel.h"
#include "App/Settings/SettingsForm.h"
#include "App/Shell/CloseKeys.h"
#include "SibraKit/SibraAI/SibraAI.h"

namespace pictrove {

ExplainErrorWindow::ExplainErrorWindow(std::unique_ptr<ExplainErrorSession> session, ClipboardWriter& clipboard)
    : QWidget(nullptr, Qt::Window), session_(std::move(session)) {
  setObjectName(QStringLiteral("explainErrorWindow"));
  setWindowTitle(tr("Explain This Error"));
  CloseKeys::install(*this);
  setMinimumSize(440, 340);
  resize(560, 480);
  applyAnswerWindowLook(*this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);

  toggle_ = new QToolButton;
  toggle_->setObjectName(QStringLiteral("readTextToggle"));
  toggle_->setText(tr("Text read from the area"));
  toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toggle_->setArrowType(Qt::RightArrow);
  toggle_->setCheckable(true);
  toggle_->setAutoRaise(true);
  layout->addWidget(toggle_);
  text_ = new QPlainTextEdit(QString::fromStdString(session_->text()));
  text_->setObjectName(QStringLiteral("readText"));
  text_->setReadOnly(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSizeF(SettingsForm::captionFont().pointSizeF());
  text_->setFont(mono);
  text_->setMaximumHeight(100);
  // Hidden to agree with the unchecked toggle and its right arrow: `toggled` fires only on a
  // change, so nothing would correct a mismatch at the start.
  text_->setVisible(false);
  layout->addWidget(text_);
  connect(toggle_, &QToolButton::toggled, this, [this](bool open) {
    toggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    text_->setVisible(open);
  });

  disclosure_ = answerCaption(session_->disclosure(), false);
  disclosure_->setObjectName(QStringLiteral("disclosure"));
  layout->addWidget(disclosure_);

  // The panel's callbacks hold this plain pointer. The window owns the session, and its members
  // are destroyed before its child widgets, so the panel's destructor must not call them.
  ExplainErrorSession* s = session_.get();
  AnswerPanel::Behaviour behaviour;
  behaviour.placeholder = [s] { return s->placeholder(); };
  behaviour.startTitle = tr("Try Again");
  // The prompt is fixed when the session is made, so there is no input to wait for, and explain()
  // itself ignores a call during a run.
  behaviour.canStart = [] { return true; };
  behaviour.start = [s] { s->explain(); };
  panel_ = new AnswerPanel(*s, clipboard, std::move(behaviour));
  layout->addWidget(panel_, 1);
  connect(s, &ExplainErrorSession::busyChanged, this, &ExplainErrorWindow::refresh);
}

ExplainErrorWindow::~ExplainErrorWindow() = default;

void ExplainErrorWindow::refresh() {
  // Asked anew because the text depends on the engine in use at this moment, which need not be the
  // one the window opened with.
  disclosure_->setText(session_->disclosure());
  panel_->refresh();
}

void ExplainErrorWindow::closeEvent(QCloseEvent* event) {
  // The list still owns the window after it closes, so the request would run on if stopping it
  // were left to the destructor.
  session_->stop();
  QWidget::closeEvent(event);
}

namespace ExplainErrorWindows {

std::vector<std::unique_ptr<ExplainErrorWindow>>& windows(AIController& ai) {
  return ai.windows().explainError;
}

ExplainErrorWindow& show(AIController& ai, std::unique_ptr<ExplainErrorSession> session) {
  // Listed and connected first, so that the busy change made by explain() already reaches
  // refresh().
  ExplainErrorWindow& shown =
      showFurther(windows(ai), std::make_unique<ExplainErrorWindow>(std::move(session), ai.clipboard()));
  shown.session().explain();
  return shown;
}

}  // namespace ExplainErrorWindows
}  // namespace pictrove
