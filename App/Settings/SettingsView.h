#pragma once
#include <map>

#include <QTabWidget>
#include <QWidget>

#include "App/Settings/SettingsTab.h"

namespace pictrove {

class AppModel;
class WindowCoordinator;

// The Settings window: a fixed 700 × 520 tab view whose selection follows the
// coordinator both ways.
class SettingsView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int width = 700;
  static constexpr int height = 520;

  SettingsView(AppModel& model, WindowCoordinator& coordinator);

  QTabWidget& tabs() { return *tabs_; }
  // The content of a tab, or null when this build has none.
  QWidget* page(SettingsTab tab) const;

 private:
  void showSelectedTab();

  WindowCoordinator& coordinator_;
  QTabWidget* tabs_ = nullptr;
  std::map<SettingsTab, QWidget*> pages_;
};

}  // namespace pictrove
