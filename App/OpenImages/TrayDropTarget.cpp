/*
 * Finds the widget of an embedded tray icon, watches it through an event filter and opens the
 * images dropped on it. The windows already there are tried first; failing that, Show events are
 * watched until take() accepts a widget, and the watch starts again when that widget goes. Drag
 * events feed drags_, whose files decide whether a drag is accepted and marked, and a drop hands
 * its images to openImageFiles().
 */
#include "App/OpenImages/TrayDropTarget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QWidget>

#include "App/OpenImages/OpenImages.h"
#include "App/Shell/AppState.h"
#include "Core/Capture/OpenImageRules.h"

namespace pictrove {

TrayDropTarget::TrayDropTarget(OpenImages::Uses uses, DropReader& drops, std::function<void(bool)> takesDrops)
    : uses_(std::move(uses)), takesDrops_(std::move(takesDrops)), drags_(drops) {
  // Reading can finish after the drag has left, so only a drag still over the icon is marked.
  drags_.read = [this] {
    if (over_) setHighlighted(drags_.files() && !images(*drags_.files()).empty());
  };
}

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
  // window_ is a QPointer and empty once the widget is gone, so eventFilter() can take the next
  // icon that shows.
  connect(widget, &QObject::destroyed, this, [this] {
    takesDrops_(false);
    qApp->installEventFilter(this);
  });
  // Otherwise every event of the application would keep passing through eventFilter(). Removing a
  // filter that was not installed does nothing.
  qApp->removeEventFilter(this);
  takesDrops_(true);
  return true;
}

std::vector<std::string> TrayDropTarget::images(const DraggedFiles::Files& files) const {
  if (!uses_.state.preferences().openImages) return {};
  // Only local files: anything else is no image of this computer's.
  std::vector<std::string> items;
  for (const auto& file : files) items.push_back(file.string());
  return OpenImageRules::split(items).images;
}

// Known files decide alone: an image beside a text file is enough, a text file by itself is not.
// Unknown files count only while they are being read.
bool TrayDropTarget::mayHoldImages() const {
  return uses_.state.preferences().openImages &&
         (drags_.files() ? !images(*drags_.files()).empty() : drags_.reading());
}

void TrayDropTarget::answer(QDragMoveEvent& drag) {
  const bool images = mayHoldImages();
  setHighlighted(images && drags_.files());
  if (!images) return drag.ignore();
  drag.setDropAction(Qt::CopyAction);
  drag.accept();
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
      over_ = true;
      if (!uses_.state.preferences().openImages) {
        drag->ignore();
        return true;
      }
      // Must come before answer(), which asks drags_ what it knows.
      drags_.entered(*drag);
      answer(*drag);
      return true;
    }
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (uses_.state.preferences().openImages) drags_.moved(*drag);
      answer(*drag);
      return true;
    }
    case QEvent::DragLeave:
      over_ = false;
      setHighlighted(false);
      drags_.left();
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      over_ = false;
      setHighlighted(false);
      if (!mayHoldImages()) {
        drop->ignore();
        return true;
      }
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // Other files in the same drop are left alone.
      drags_.dropped([this](const DraggedFiles::Files& files) {
        // Filtered again on arrival: if opening images was switched off meanwhile, images() gives
        // none and nothing opens.
        if (std::vector<std::string> found = images(files); !found.empty()) OpenImages::openImageFiles(uses_, found);
      });
      return true;
    }
    default:
      return false;
  }
}

}  // namespace pictrove
