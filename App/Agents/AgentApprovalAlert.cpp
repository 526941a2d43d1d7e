#include "App/Agents/AgentApprovalAlert.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace pictrove {

namespace {

// Escape answers nothing; only a button, the window's close or the timeout do.
class ApprovalDialog final : public QDialog {
 public:
  using QDialog::QDialog;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      event->accept();
      return;
    }
    QDialog::keyPressEvent(event);
  }
};

}  // namespace

AgentApprovalAlert::~AgentApprovalAlert() {
  // An open question is denied at once, while whoever asked still exists.
  delete dialog_.data();
}

void AgentApprovalAlert::ask(const AgentApprovalPrompt& prompt, std::function<void(AgentApprovalChoice)> done) {
  auto* dialog = new ApprovalDialog;
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QString::fromUtf8(windowTitle));
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
  dialog->setObjectName(QStringLiteral("AgentApprovalAlert"));

  auto* layout = new QVBoxLayout(dialog);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel;
  icon->setPixmap(dialog->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
  icon->setAlignment(Qt::AlignTop);
  top->addWidget(icon);
  auto* texts = new QVBoxLayout;
  auto* title = new QLabel(QString::fromStdString(prompt.title));
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(true);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* details = new QLabel(QString::fromStdString(prompt.details) + QStringLiteral("\n\n") +
                             QObject::tr("No answer in a minute denies it."));
  details->setTextFormat(Qt::PlainText);
  details->setWordWrap(true);
  details->setObjectName(QStringLiteral("details"));
  texts->addWidget(title);
  texts->addWidget(details);
  top->addLayout(texts, 1);
  layout->addLayout(top);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* deny = new QPushButton(QObject::tr("Deny"));
  auto* once = new QPushButton(QObject::tr("Allow Once"));
  deny->setObjectName(QStringLiteral("deny"));
  once->setObjectName(QStringLiteral("allowOnce"));
  deny->setDefault(true);
  buttons->addWidget(deny);
  buttons->addWidget(once);
  QPushButton* always = nullptr;
  if (prompt.offersAlways) {
    always = new QPushButton(QString::fromStdString(prompt.alwaysTitle));
    always->setObjectName(QStringLiteral("alwaysAllow"));
    buttons->addWidget(always);
  }
  layout->addLayout(buttons);
  dialog->setMinimumWidth(460);
  // A fixed size: tiling desktops (sway) float a window that can't be
  // resized instead of giving it a tile and moving the person's windows.
  dialog->adjustSize();
  dialog->setFixedSize(dialog->size());

  // Answered once: whichever comes first of a button, a close and the timer.
  auto answer = std::make_shared<std::function<void(AgentApprovalChoice)>>(std::move(done));
  // The answer goes out once the alert is off the screen, so that a
  // screenshot taken next does not show what was under it half repainted.
  auto finish = [dialog, answer](AgentApprovalChoice choice) {
    if (!*answer) return;
    auto call = std::move(*answer);
    *answer = nullptr;
    dialog->close();
    QTimer::singleShot(settleMilliseconds, qApp, [call = std::move(call), choice] { call(choice); });
  };
  QObject::connect(deny, &QPushButton::clicked, dialog, [finish] { finish(AgentApprovalChoice::deny); });
  QObject::connect(once, &QPushButton::clicked, dialog, [finish] { finish(AgentApprovalChoice::allowOnce); });
  if (always)
    QObject::connect(always, &QPushButton::clicked, dialog, [finish] { finish(AgentApprovalChoice::alwaysAllow); });
  QObject::connect(dialog, &QDialog::finished, dialog, [finish] { finish(AgentApprovalChoice::deny); });
  QObject::connect(dialog, &QObject::destroyed, [answer] {
    if (!*answer) return;
    auto call = std::move(*answer);
    *answer = nullptr;
    call(AgentApprovalChoice::deny);
  });
  auto* timer = new QTimer(dialog);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, dialog, [finish] { finish(AgentApprovalChoice::deny); });
  timer->start(timeout);

  dialog_ = dialog;
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  deny->setFocus();
}

}  // namespace pictrove
