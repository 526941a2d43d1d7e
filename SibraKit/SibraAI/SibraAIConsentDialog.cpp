/*
 * Shows an alert while the facade has a consent question waiting and passes the answer to
 * resolveConsent(). Each pendingConsentChanged leads to follow(), which drops the old alert and
 * opens one for the new question, if there is one.
 */
#include "SibraKit/SibraAI/SibraAIConsentDialog.h"

#include <QMessageBox>
#include <QPushButton>

#include "SibraKit/SibraAI/SibraAI.h"

namespace sibra {

SibraAIConsentDialog::SibraAIConsentDialog(SibraAI& ai, QWidget* parent) : QObject(parent), ai_(ai), parent_(parent) {
  connect(&ai_, &SibraAI::pendingConsentChanged, this, &SibraAIConsentDialog::follow);
  // A question may have been waiting before this object connected.
  follow();
}

SibraAIConsentDialog::~SibraAIConsentDialog() {
  // alert_ is null if the parent widget has already deleted the box.
  if (alert_) {
    alert_->disconnect(this);
    delete alert_;
  }
}

void SibraAIConsentDialog::follow() {
  const auto& pending = ai_.pendingConsent();
  if (alert_) {
    // An answered or replaced question takes its alert with it.
    alert_->disconnect(this);
    // Deleted later because this can run inside the box's own finished signal, by way of
    // resolveConsent().
    alert_->deleteLater();
    alert_ = nullptr;
  }
  if (!pending) return;
  const AIEngine engine = *pending;
  auto* box = new QMessageBox(parent_);
  box->setIcon(QMessageBox::Question);
  box->setTextFormat(Qt::PlainText);
  box->setText(tr("Send to %1?").arg(QString::fromStdString(engine.recipient().value_or("the provider"))));
  box->setInformativeText(QString::fromStdString(ai_.consentMessage(engine)));
  QPushButton* allow = box->addButton(tr("Allow"), QMessageBox::AcceptRole);
  QPushButton* refuse = box->addButton(tr("Don't Allow"), QMessageBox::RejectRole);
  box->setDefaultButton(allow);
  box->setEscapeButton(refuse);
  alert_ = box;
  connect(box, &QMessageBox::finished, this, [this, box, allow] {
    // Whatever isn't the Allow button counts as no, closing the alert included.
    const bool allowed = box->clickedButton() == allow;
    ai_.resolveConsent(allowed);  // clears the question; a later answer does nothing
  });
  box->open();
}

}  // namespace sibra
