/*
 * Opens the single Settings window and keeps track of its tab. Both ways in select the tab first,
 * so a new window can read it from the coordinator it is given.
 */
#include "App/Settings/WindowCoordinator.h"

#include <utility>

#include <QGuiApplication>
#include <QScreen>

#include "App/Settings/SettingsView.h"

namespace pictrove {

WindowCoordinator::WindowCoordinator(SettingsUses uses) : uses_(std::move(uses)) {}

// Defined here, where SettingsView is a complete type the unique_ptr can delete.
WindowCoordinator::~WindowCoordinator() = default;

void WindowCoordinator::setSettingsTab(SettingsTab tab) {
  if (!SettingsTabs::isAvailable(tab)) tab = SettingsTab::general;
  if (tab == settingsTab_) return;
  settingsTab_ = tab;
  Q_EMIT settingsTabChanged();
}

QWidget* WindowCoordinator::settingsWindow() const { return settingsWindow_.get(); }

void WindowCoordinator::showSettings(SettingsTab tab) {
  setSettingsTab(tab);
  if (!settingsWindow_) {
    settingsWindow_ = std::make_unique<SettingsView>(uses_, *this);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      // Centres within the area that panels leave free.
      QRect area = screen->availableGeometry();
      settingsWindow_->move(area.center() - settingsWindow_->rect().center());
    }
  }
  settingsWindow_->show();
  settingsWindow_->raise();
  settingsWindow_->activateWindow();
}

void WindowCoordinator::showSetting(SettingsTab tab, const QString& name) {
  // Must come first: it makes the window used next.
  showSettings(tab);
  settingsWindow_->reveal(tab, name);
}

}  // namespace pictrove
