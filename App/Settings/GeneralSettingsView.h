#pragma once
#include "App/Settings/SettingsForm.h"

class QCheckBox;

namespace pictrove {

// The General tab: where captures go and how they are named, what happens
// after a capture, the history, pairs, opening images, opening at login and
// the screen-capture state.
class GeneralSettingsView final : public SettingsForm {
  Q_OBJECT

 public:
  explicit GeneralSettingsView(AppModel& model);

  // The folder as shown: a leading home folder written as "~".
  QString folderText() const;
  // "Example: " with the name the pattern gives now, then the tokens.
  QString exampleText() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void addSaving();
  void addApp();
  void addPermission();
  void chooseFolder();
  void setLaunchAtLogin(bool on);

  QCheckBox* launchAtLogin_ = nullptr;
  QLabel* launchError_ = nullptr;
  QLabel* permissionText_ = nullptr;
};

}  // namespace pictrove
