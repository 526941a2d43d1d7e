#pragma once
#include <memory>

#include <QPointer>
#include <QWidget>

#include "App/Settings/SettingsTab.h"

namespace pictrove {

class AppModel;

// Owner of the single Settings window. The window itself is a plain stand-in
// until the settings panes exist.
class WindowCoordinator {
 public:
  explicit WindowCoordinator(AppModel& model) : model_(model) {}
  ~WindowCoordinator();

  SettingsTab selectedTab() const { return selected_; }
  // Selects the tab and shows the window (made on first use) in front.
  void showSettings(SettingsTab tab);
  QWidget* settingsWindow() const { return window_.get(); }

 private:
  AppModel& model_;
  SettingsTab selected_ = SettingsTab::general;
  std::unique_ptr<QWidget> window_;
};

}  // namespace pictrove
