#pragma once
// Draws whatever the notch HUD model says: a black cap over the notch, wings
// while recording or compressing, the recording controls, the drop target,
// a new capture, and the tray of recent captures. Reports the pointer, file
// drags, drops and clicks through its callbacks.
#include <filesystem>
#include <functional>

#include <QTimer>
#include <QWidget>

#include "App/Notch/NotchHUDModel.h"
#include "App/Notch/NotchShape.h"
#include "App/Shell/DraggedFiles.h"

class QPushButton;
class QHBoxLayout;

namespace pictrove {

class NotchRecorder;

class NotchHUDView final : public QWidget {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void(bool)> hover;
    std::function<void(bool)> dropTargeted;
    std::function<void(const std::filesystem::path&)> drop;
    std::function<void()> stop;
    std::function<void()> togglePause;
    std::function<void(const HistoryEntry&)> open;
    std::function<void()> showHistory;
  };

  // `drops` reads what another program's drag names; it outlives the view.
  NotchHUDView(NotchHUDModel& hud, NotchRecorder* const& recorder, Actions actions, DropReader& drops,
               QWidget* parent = nullptr);

  // The outline parameters of a mode.
  static NotchShape shape(NotchHUDModel::Mode mode);
  // "50%"; halves away from zero.
  static QString percentage(double fraction);
  // Where the black shape lies in the view: top centre, the model's size.
  QRect shapeRect() const;
  // Hands on each local file of a drop; false when the drop held nothing.
  bool dropUrls(const QList<QUrl>& urls);
  bool dropFiles(const DraggedFiles::Files& files);
  void setTargeted(bool targeted);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void dragEnterEvent(QDragEnterEvent*) override;
  void dragMoveEvent(QDragMoveEvent*) override;
  void dragLeaveEvent(QDragLeaveEvent*) override;
  void dropEvent(QDropEvent*) override;

 private:
  void modelChanged();
  void rebuildTray();
  void paintContent(QPainter& painter, const QRect& shape);

  NotchHUDModel& hud_;
  NotchRecorder* const& recorder_;
  Actions actions_;
  bool targeted_ = false;
  DraggedFiles drags_;
  QTimer clock_;
  QPushButton* stop_ = nullptr;
  QPushButton* pause_ = nullptr;
  QWidget* tray_ = nullptr;
  QHBoxLayout* trayRow_ = nullptr;
};

}  // namespace pictrove
