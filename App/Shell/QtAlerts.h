#pragma once
#include <functional>
#include <vector>

#include <QPointer>

#include "App/Shell/Alerts.h"

class QMessageBox;

namespace pictrove {

// Application-modal message boxes that don't block the caller: the event loop
// keeps running (shortcuts, the tray) while the alert is up. An alert asked
// for again while the same one is up is brought forward, not shown twice.
class QtAlerts final : public Alerts {
 public:
  void show(const std::string& message, const std::string& informativeText) override;
  // An alert with a button that does something ("Open Settings") and "Cancel".
  void offer(const std::string& message, const std::string& informativeText, const std::string& actionTitle,
             std::function<void()> action);

 private:
  std::vector<QPointer<QMessageBox>> shown_;
};

}  // namespace pictrove
