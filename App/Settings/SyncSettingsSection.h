#pragma once
// The "Sync" section of the General tab: the server and its password, the
// sync switches, the status with Sync Now, and the way to other computers'
// captures. It keeps no state: every control reads and writes the sync
// controller.
#include <functional>

#include <QObject>

#include "Core/Base/Date.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pictrove {

class SettingsForm;
class SyncService;

class SyncSettingsSection final : public QObject {
  Q_OBJECT

 public:
  // `now` dates the status.
  SyncSettingsSection(SettingsForm& form, SyncService& sync, std::function<Date()> now);

 Q_SIGNALS:
  // "Captures on Other Computers…": the window that lists them opens.
  void otherComputersRequested();

 private:
  void addServer();
  void saveServer();
  void refresh();

  SyncService& sync_;
  std::function<Date()> now_;
  QFormLayout* section_ = nullptr;
  QLineEdit* address_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLabel* serverMessage_ = nullptr;
  QCheckBox* enabled_ = nullptr;
  QCheckBox* settings_ = nullptr;
  QCheckBox* historyList_ = nullptr;
  QCheckBox* historyFiles_ = nullptr;
  QComboBox* cap_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* saveServer_ = nullptr;  // disabled while a save is under way
  QPushButton* syncNow_ = nullptr;
  QPushButton* otherComputers_ = nullptr;
};

}  // namespace pictrove
