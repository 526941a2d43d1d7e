#pragma once
#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "App/Shell/Alerts.h"

class QMessageBox;
class QWidget;
class QWindow;

namespace pictrove {

// Application-modal message boxes that don't block the caller: the event loop
// keeps running (shortcuts, the tray) while the alert is up. An alert asked
// for again while the same one is up is brought forward, not shown twice.
// Each is transient for the window of ours the person used last (else the
// window standing in for the tray), so the desktop keeps it above that
// window: a modal alert hidden behind our own windows would leave every one
// of them ignoring clicks. The alerts still up end with this.
class QtAlerts final : public QObject, public Alerts {
  Q_OBJECT

 public:
  QtAlerts();
  ~QtAlerts() override;

  void show(const std::string& message, const std::string& informativeText) override;
  // An alert with a button that does something ("Open Settings") and "Cancel".
  void offer(const std::string& message, const std::string& informativeText, const std::string& actionTitle,
             std::function<void()> action);

  // The window an alert shown now would be transient for; none when no
  // window of ours shows.
  QWidget* parentForAlert() const;

 private:
  void present(QMessageBox* box);

  std::vector<QPointer<QMessageBox>> shown_;
  // Every alert put up, offers among them, until it closes.
  std::vector<QPointer<QMessageBox>> up_;
  QPointer<QWindow> lastActive_;
};

}  // namespace pictrove
