#pragma once
#include <memory>

#include <QPointer>
#include <QWidget>

#include "SibraKit/SibraUpdates/UpdateUserDriver.h"

namespace pictrove {

// One window at a time, titled "Software Update": a found version with its
// notes and "Install and Restart", the up-to-date message, or a failure.
class StandardUpdateDriver final : public UpdateUserDriver {
 public:
  ~StandardUpdateDriver() override;
  void showFound(const UpdateFeed& feed, const std::string& currentVersion, std::function<void()> install) override;
  void showUpToDate(const std::string& currentVersion) override;
  void showFailed(const std::string& sentence) override;
  // The window shown last, while it is open.
  QWidget* window() const { return window_.data(); }

 private:
  void present(QWidget* window);
  QPointer<QWidget> window_;
};

}  // namespace pictrove
