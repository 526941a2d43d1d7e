#pragma once
// Image files dropped on the tray icon open in editors. Only a tray icon
// that is a window of ours (one embedded in an X11 tray) can take a drop; a
// tray that draws the icon itself from what the bus tells it can't, and then
// nothing here takes anything. The files are read as the drag comes in,
// off the GUI thread (DraggedFiles): the icon is marked once images are
// known to be among them, and a drop that comes before they are is taken
// and opens them once read.
#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "App/OpenImages/OpenImagesUses.h"
#include "App/Shell/DraggedFiles.h"

class QDragMoveEvent;
class QWidget;

namespace pictrove {

class TrayDropTarget final : public QObject {
  Q_OBJECT

 public:
  // `takesDrops` hears whether the icon takes drops now; `drops` outlives this.
  TrayDropTarget(OpenImages::Uses uses, DropReader& drops, std::function<void(bool)> takesDrops);

  // Takes drops on the tray icon's window once there is one: now, or when
  // the icon shows (a tray that starts later, or again); `takesDrops`
  // follows.
  void install();
  bool installed() const { return !window_.isNull(); }
  // Shows or takes away the mark of a drag over the icon.
  std::function<void(bool)> highlight;

  // The openable images among a drag's files, none while opening images is off.
  std::vector<std::string> images(const DraggedFiles::Files& files) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setHighlighted(bool on);
  bool take(QWidget* widget);
  // Takes the drag while its files may hold images, marked once they do.
  void answer(QDragMoveEvent& drag);
  // Images are among the drag's files, or may be while they are read.
  bool mayHoldImages() const;

  OpenImages::Uses uses_;
  std::function<void(bool)> takesDrops_;
  QPointer<QWidget> window_;
  bool highlighted_ = false;
  DraggedFiles drags_;
  // A drag is over the icon.
  bool over_ = false;
};

}  // namespace pictrove
