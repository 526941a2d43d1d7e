#include "App/Shell/QtAlerts.h"

#include <QMessageBox>

namespace pictrove {

void QtAlerts::show(const std::string& message, const std::string& informativeText) {
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Pictrove"), QString::fromStdString(message),
                              QMessageBox::Ok);
  box->setInformativeText(QString::fromStdString(informativeText));
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  box->raise();
  box->activateWindow();
}

}  // namespace pictrove
