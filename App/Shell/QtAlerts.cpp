#include "App/Shell/QtAlerts.h"

#include <QMessageBox>
#include <QPushButton>

namespace pictrove {

void QtAlerts::show(const std::string& message, const std::string& informativeText) {
  const QString text = QString::fromStdString(message), informative = QString::fromStdString(informativeText);
  std::erase_if(shown_, [](const QPointer<QMessageBox>& box) { return box.isNull() || !box->isVisible(); });
  for (const QPointer<QMessageBox>& box : shown_)
    if (box->text() == text && box->informativeText() == informative) {
      box->raise();
      box->activateWindow();
      return;
    }
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Pictrove"), QString::fromStdString(message),
                              QMessageBox::Ok);
  box->setInformativeText(QString::fromStdString(informativeText));
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  box->setAttribute(Qt::WA_DeleteOnClose);
  shown_.push_back(box);
  box->show();
  box->raise();
  box->activateWindow();
}

void QtAlerts::offer(const std::string& message, const std::string& informativeText, const std::string& actionTitle,
                     std::function<void()> action) {
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Pictrove"), QString::fromStdString(message));
  box->setInformativeText(QString::fromStdString(informativeText));
  box->setTextFormat(Qt::PlainText);
  QPushButton* act = box->addButton(QString::fromStdString(actionTitle), QMessageBox::AcceptRole);
  box->addButton(QMessageBox::Cancel);
  box->setDefaultButton(act);
  box->setWindowModality(Qt::ApplicationModal);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::buttonClicked, box, [box, act, action = std::move(action)](QAbstractButton* b) {
    if (b == act && action) action();
  });
  box->show();
  box->raise();
  box->activateWindow();
}

}  // namespace pictrove
