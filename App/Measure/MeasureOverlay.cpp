/*
 * Covers each still with a window holding a ruler or picker view, steers the keys while the run
 * lasts and takes everything down at the first finish. run stores the callback, builds the windows
 * and then installs a filter on the application, which hands keys to the view under the pointer
 * whichever of the windows has the focus. windows_ and views_ are filled in step, so one index
 * means the same display in both. done_ doubles as the running flag: run sets it and finish
 * empties it, so a second finish does nothing.
 */
#include "App/Measure/MeasureOverlay.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPointer>

#include "App/Capture/OverlayWindow.h"
#include "App/Capture/ScreenPlacement.h"
#include "App/Measure/ColorPickerOverlayView.h"
#include "App/Measure/RulerOverlayView.h"
#include "Core/Capture/CaptureGeometry.h"

namespace pictrove {

MeasureOverlay::MeasureOverlay() = default;

MeasureOverlay::~MeasureOverlay() {
  if (isRunning()) qApp->removeEventFilter(this);
}

void MeasureOverlay::run(const Mode& mode, std::vector<FrozenDisplay> frozen, const Rect& primaryScreen, Point pointer,
                         Done done) {
  done_ = std::move(done);
  std::vector<DisplayInfo> displays;
  for (const FrozenDisplay& still : frozen) displays.push_back(still.display);
  std::optional<DisplayInfo> key = CaptureGeometry::display(pointer, displays);
  // The views' callbacks can outlive this object, since finish leaves the windows to be deleted
  // later; they check this pointer before touching it.
  QPointer<MeasureOverlay> self(this);
  for (FrozenDisplay& still : frozen) {
    // Copied first, because the still is moved into its view below and the window needs the
    // display afterwards.
    DisplayInfo display = still.display;
    MeasureOverlayView* view = nullptr;
    if (const auto* ruler = std::get_if<Ruler>(&mode)) view = new RulerOverlayView(std::move(still), ruler->unit);
    else view = new ColorPickerOverlayView(std::move(still), std::get<ColorPicker>(mode).format);
    view->onFinish = [self](std::optional<std::string> text) {
      if (self) self->finish(std::move(text));
    };
    view->onFormatChange = [self](ColorFormat format) {
      if (!self) return;
      // Reaches the view that reported the change too, which is harmless as setFormat only stores
      // and redraws. The pickers on other displays then show the same format when the pointer gets
      // there.
      for (MeasureOverlayView* other : self->views_)
        if (auto* picker = dynamic_cast<ColorPickerOverlayView*>(other)) picker->setFormat(format);
      if (self->onFormatChange) self->onFormatChange(format);
    };
    QRect screenRect = ScreenPlacement::screenRect(display.frame, primaryScreen);
    auto window = std::make_unique<OverlayWindow>(display, screenRect, view);
    views_.push_back(view);
    window->showOver(placesWindows);
    if (key && key->id == display.id) {
      window->makeKey();
      // Gives the view its starting position, so it needn't wait for the first mouse move.
      view->pointerStarted(view->mapFromGlobal(QCursor::pos()));
    }
    windows_.push_back(std::move(window));
  }
  qApp->installEventFilter(this);
}

MeasureOverlayView* MeasureOverlay::activeView() const {
  QPoint at = QCursor::pos();
  for (std::size_t i = 0; i < windows_.size(); ++i)
    if (windows_[i]->geometry().contains(at)) return views_[i];
  return nullptr;
}

bool MeasureOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (!isRunning()) return false;
  QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
  // Only keys for our windows; one passed on unhandled comes by again through
  // its parent, where it is still unhandled.
  if (!watched->isWidgetType()) return false;
  QWidget* window = static_cast<QWidget*>(watched)->window();
  if (std::none_of(windows_.begin(), windows_.end(), [window](const auto& w) { return w.get() == window; })) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Accepting this event makes Qt deliver the key as an ordinary press, so a shortcut elsewhere in
  // the program can't take it first.
  if (type == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  // Handled before the view is looked up, so Escape ends the run even when the pointer is over
  // none of the windows.
  if (type == QEvent::KeyPress && key->key() == Qt::Key_Escape) {
    finish(std::nullopt);
    return true;
  }
  MeasureOverlayView* view = activeView();
  if (view == nullptr) return false;
  switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
      // Both the press and the release of a modifier get here, and the state is asked of the
      // system at that moment. The event then travels on; releases of other keys are dropped
      // below.
      view->modifiersChanged(QGuiApplication::queryKeyboardModifiers());
      return false;
    default: break;
  }
  if (type != QEvent::KeyPress) return false;
  return view->handleKey(*key);
}

void MeasureOverlay::finish(std::optional<std::string> text) {
  if (!done_) return;
  // The callback is taken out and the flag cleared before it runs, so a finish called from within
  // it returns at once. A moved-from function may still hold something, hence the explicit
  // nullptr.
  Done done = std::move(done_);
  done_ = nullptr;
  qApp->removeEventFilter(this);
  std::vector<std::unique_ptr<OverlayWindow>> windows;
  // The windows leave the members first, and the bare view pointers are cleared with them, so
  // nothing reached through this object still refers to windows about to go.
  windows.swap(windows_);
  views_.clear();
  // Answered while our window still has the keyboard: a Wayland desktop
  // takes a copy only from the program in front, and only with the serial
  // of an input event it gave it (the key that copied).
  done(std::move(text));
  for (auto& window : windows) window->hide();
  // The views may be mid-event; the windows go once it is over.
  for (auto& window : windows) window.release()->deleteLater();
}

}  // namespace pictrove
