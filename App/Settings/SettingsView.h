#pragma once
#include <map>

#include <QStackedWidget>
#include <QWidget>

#include "App/Settings/SettingsTab.h"
#include "App/Settings/SettingsTabBar.h"
#include "App/Settings/SettingsUses.h"

namespace pictrove {

class WindowCoordinator;

// The Settings window: a tab view, 700 × 520 when it first opens and as large
// as the person makes it, whose selection follows the coordinator both ways.
// The tab buttons wrap onto more rows rather than scroll, so each stays whole
// and in reach in a narrow window. A page is made when its tab is first
// shown: the nine made and laid out at once held the first opening up.
class SettingsView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int width = 700;
  static constexpr int height = 520;
  static constexpr int minimumWidth = 480;
  static constexpr int minimumHeight = 360;

  SettingsView(const SettingsUses& uses, WindowCoordinator& coordinator);

  // The panes, one shown at a time; choosing one here selects its tab.
  QStackedWidget& tabs() { return *tabs_; }
  SettingsTabBar& tabBar() { return *tabBar_; }
  // The content of a tab, made now if it wasn't yet; null when this build
  // has none.
  QWidget* page(SettingsTab tab);
  // The control of the setting called `name` on the tab (its switch, or the
  // field its row label names), scrolled into view and given the keyboard,
  // so that what a sentence said to turn on is what the person finds; null
  // when the tab has none.
  QWidget* reveal(SettingsTab tab, const QString& name);

 private:
  void showSelectedTab();

  SettingsUses uses_;
  WindowCoordinator& coordinator_;
  SettingsTabBar* tabBar_ = nullptr;
  QStackedWidget* tabs_ = nullptr;
  std::map<SettingsTab, QWidget*> pages_;
};

}  // namespace pictrove
