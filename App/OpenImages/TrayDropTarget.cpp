#include "App/OpenImages/TrayDropTarget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "App/OpenImages/OpenImages.h"
#include "App/Shell/AppState.h"
#include "Core/Capture/OpenImageRules.h"

namespace pictrove {

TrayDropTarget::TrayDropTarget(OpenImages::Uses uses, std::function<void(bool)> takesDrops)
    : uses_(std::move(uses)), takesDrops_(std::move(takesDrops)) {}

void TrayDropTarget::install() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (take(widget)) return;
  // Until the icon shows, the windows that show are looked at.
  qApp->installEventFilter(this);
}

bool TrayDropTarget::take(QWidget* widget) {
  // Qt makes an embedded icon a widget of its own class; a tray on the bus has none.
  if (widget == nullptr || !widget->inherits("QSystemTrayIconSys")) return false;
  window_ = widget;
  widget->setAcceptDrops(true);
  widget->installEventFilter(this);
  connect(widget, &QObject::destroyed, this, [this] {
    takesDrops_(false);
    qApp->installEventFilter(this);
  });
  qApp->removeEventFilter(this);
  takesDrops_(true);
  return true;
}

std::vector<std::string> TrayDropTarget::images(const QMimeData* data) const {
  if (data == nullptr || !uses_.state.preferences().openImages || !data->hasUrls()) return {};
  std::vector<std::string> items;
  // Only local files: anything else is no image of this computer's.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) items.push_back(url.toLocalFile().toStdString());
  return OpenImageRules::split(items).images;
}

void TrayDropTarget::setHighlighted(bool on) {
  if (highlighted_ == on) return;
  highlighted_ = on;
  if (highlight) highlight(on);
}

bool TrayDropTarget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && !window_ && watched->isWidgetType()) {
    take(static_cast<QWidget*>(watched));
    return false;
  }
  if (watched != window_) return false;
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* drag = static_cast<QDragEnterEvent*>(event);
      if (images(drag->mimeData()).empty()) {
        drag->ignore();
        return true;
      }
      setHighlighted(true);
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (images(drag->mimeData()).empty()) drag->ignore();
      else {
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      }
      return true;
    }
    case QEvent::DragLeave:
      setHighlighted(false);
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      setHighlighted(false);
      std::vector<std::string> found = images(drop->mimeData());
      if (found.empty()) {
        drop->ignore();
        return true;
      }
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // Other files in the same drop are left alone.
      OpenImages::openImageFiles(uses_, found);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace pictrove
