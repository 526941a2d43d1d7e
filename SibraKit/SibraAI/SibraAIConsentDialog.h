#pragma once
// The library's own consent prompt for hosts that install no consent
// handler: an alert shown while the facade has a question waiting. "Allow"
// answers yes; "Don't Allow", Escape or closing it answers no.
#include <QMessageBox>
#include <QObject>
#include <QPointer>

namespace sibra {

class SibraAI;

class SibraAIConsentDialog final : public QObject {
  Q_OBJECT

 public:
  // Watches `ai` and shows the alert over `parent`.
  SibraAIConsentDialog(SibraAI& ai, QWidget* parent);
  ~SibraAIConsentDialog() override;

  // The alert while one shows, for tests.
  QMessageBox* alert() const { return alert_; }

 private:
  void follow();

  SibraAI& ai_;
  QPointer<QWidget> parent_;
  QPointer<QMessageBox> alert_;
};

}  // namespace sibra
