#pragma once
// The captures the person's other computers share through sync, grouped by
// computer, newest first: each opens, copies or shows in its folder once its
// file is here. Below them, the sync status, Sync Now and the way to the
// sync settings. One window, made on first use and kept.
#include <functional>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "Core/Base/Date.h"
#include "Core/Sync/SyncedCapture.h"

namespace pictrove {

class ClipboardWriter;
class SyncService;

class OtherComputersWindow final : public QWidget {
  Q_OBJECT

 public:
  // Copies go through `clipboard`; `showSettings` opens sync's settings.
  OtherComputersWindow(SyncService& sync, ClipboardWriter& clipboard, std::function<Date()> now,
                       std::function<void()> showSettings);

  // Shows the window, centred the first time, in front.
  void present();

 private:
  QWidget* makeEmptyState();
  QWidget* makeFooter();
  QWidget* makeRow(const SyncedCapture& capture);
  void reload();
  void updateFooter();

  SyncService& sync_;
  ClipboardWriter& clipboard_;
  std::function<Date()> now_;
  std::function<void()> showSettings_;
  QStackedWidget* stack_ = nullptr;
  QLabel* emptyDescription_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* syncNow_ = nullptr;
  QTimer clock_;
  bool placed_ = false;
};

}  // namespace pictrove
