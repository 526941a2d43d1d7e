#pragma once
#include <memory>

#include <QObject>
#include <QWidget>

#include "App/Settings/SettingsTab.h"
#include "App/Settings/SettingsUses.h"

namespace pictrove {

class SettingsView;

// Owner of the one Settings window and the tab it shows; the only way to open
// Settings. The window is made on first use and kept, views and all, until
// the application ends.
class WindowCoordinator final : public QObject {
  Q_OBJECT

 public:
  // `uses` is what the window's pages work with.
  explicit WindowCoordinator(SettingsUses uses);
  ~WindowCoordinator() override;

  SettingsTab settingsTab() const { return settingsTab_; }
  // An equal tab is not written again. A tab this build has no pane for
  // selects General.
  void setSettingsTab(SettingsTab tab);

  // Selects the tab, makes the window when there is none (centred once) and
  // brings it to the front.
  void showSettings(SettingsTab tab);
  // As `showSettings`, with the setting called `name` scrolled into view and
  // given the keyboard.
  void showSetting(SettingsTab tab, const QString& name);
  QWidget* settingsWindow() const;

 Q_SIGNALS:
  void settingsTabChanged();

 private:
  SettingsUses uses_;
  SettingsTab settingsTab_ = SettingsTab::general;
  std::unique_ptr<SettingsView> settingsWindow_;
};

}  // namespace pictrove
