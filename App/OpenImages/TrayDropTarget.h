#pragma once
// Image files dropped on the tray icon open in editors. Only a tray icon
// that is a window of ours (one embedded in an X11 tray) can take a drop; a
// tray that draws the icon itself from what the bus tells it can't, and then
// nothing here takes anything.
#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "App/OpenImages/OpenImagesUses.h"

class QMimeData;
class QWidget;

namespace pictrove {

class TrayDropTarget final : public QObject {
  Q_OBJECT

 public:
  // `takesDrops` hears whether the icon takes drops now.
  TrayDropTarget(OpenImages::Uses uses, std::function<void(bool)> takesDrops);

  // Takes drops on the tray icon's window once there is one: now, or when
  // the icon shows (a tray that starts later, or again); `takesDrops`
  // follows.
  void install();
  bool installed() const { return !window_.isNull(); }
  // Shows or takes away the mark of a drag over the icon.
  std::function<void(bool)> highlight;

  // The openable images among a drag's files, none while opening images is off.
  std::vector<std::string> images(const QMimeData* data) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setHighlighted(bool on);
  bool take(QWidget* widget);

  OpenImages::Uses uses_;
  std::function<void(bool)> takesDrops_;
  QPointer<QWidget> window_;
  bool highlighted_ = false;
};

}  // namespace pictrove
