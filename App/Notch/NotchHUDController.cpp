/*
 * Keeps one notch panel in step with what is going on: pointer hover, a file held over it,
 * recording, compression or a fresh capture. Events set flags or reload data and then call
 * apply(), which asks mode() for the winning state and resizes the panel to fit. refresh() works
 * out the placement again when displays, preferences or the recorder change; without a placement
 * the panel stays hidden. Delayed work checks a generation number or a guarded pointer, because
 * the state may have moved on by the time it runs. Set `recorder` before calling start().
 */
#include "App/Notch/NotchHUDController.h"
#include "App/History/HistoryService.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "App/Capture/ScreenPlacement.h"
#include "App/Compression/BackgroundCompressor.h"
#include "App/Notch/NotchDropHandler.h"
#include "App/Notch/NotchPanel.h"
#include "App/Notch/NotchRecorder.h"
#include "App/Notch/NotchScreens.h"
#include "App/Notch/ThumbnailFlight.h"
#include "App/Shell/AppState.h"
#include "Core/QuickAccess/NotchGeometry.h"
#include "Core/QuickAccess/NotchHUDLayout.h"
#include "Core/Base/Saturating.h"
#include "Imaging/ImageCompositing.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

namespace {

using Mode = NotchHUDModel::Mode;

// How long the panel keeps the enlarged frame of a transition before it is cut to the target size.
constexpr int settleMilliseconds = 380;
constexpr int previewMilliseconds = 420;
constexpr int openDelay = 250;
constexpr int openDelayWhileRecording = 80;
constexpr int closeDelay = 300;
constexpr int dropExitDelay = 150;

}  // namespace

NotchHUDController::NotchHUDController(Uses uses, NotchScreens& screens)
    : uses_(std::move(uses)), screens_(screens), panel_(std::make_unique<NotchPanel>()) {
  // Opening and closing share this timer and hoverThen_, so starting one replaces the other and
  // they can't both be pending.
  hoverTask_.setSingleShot(true);
  connect(&hoverTask_, &QTimer::timeout, this, [this] {
    if (hoverThen_) hoverThen_();
  });
  dropTask_.setSingleShot(true);
  dropTask_.setInterval(dropExitDelay);
  connect(&dropTask_, &QTimer::timeout, this, [this] {
    // Runs only if no new drag-enter came within the delay, which keeps the panel from flickering
    // when a drag briefly leaves it.
    dropTargeted_ = false;
    apply();
  });
}

NotchHUDController::~NotchHUDController() = default;

NotchHUDShape NotchHUDController::shape(Mode mode) {
  switch (mode) {
    case Mode::idle: return NotchHUDShape::collapsed();
    case Mode::recording:
    case Mode::compressing: return NotchHUDShape::wings();
    case Mode::recordingControls: return NotchHUDLayout::recording;
    case Mode::dropTarget: return NotchHUDLayout::dropTarget;
    case Mode::capture: return NotchHUDLayout::capture;
    case Mode::tray: return NotchHUDLayout::tray;
  }
  return NotchHUDShape::collapsed();
}

// Builds the handler and its compressor at the first drop. The callbacks hold a guarded pointer,
// and `reveal` is looked up when it is called, so it may be set after the handler has been
// created.
NotchDropHandler& NotchHUDController::drops() {
  if (!drops_) {
    QPointer<NotchHUDController> self(this);
    drops_ = std::make_unique<NotchDropHandler>(
        NotchDropHandler::Uses{uses_.state, uses_.paths, uses_.alerts, uses_.toast, uses_.capture, uses_.recordings,
                               uses_.windows},
        [self](std::optional<double> fraction) {
          if (self) self->compressionChanged(fraction);
        });
    compressor_ = std::make_unique<BackgroundCompressor>();
    drops_->compressor = compressor_.get();
    drops_->reveal = [self](const std::filesystem::path& file) {
      if (self && self->reveal) self->reveal(file);
    };
  }
  return *drops_;
}

// The order is the priority: a capture preview wins over a drop, a drop over recording, recording
// over compression, and the tray comes last. Hovering during a compression therefore doesn't open
// the tray, and an empty tray leaves the panel idle.
Mode NotchHUDController::mode() const {
  if (showingCapture_) return Mode::capture;
  if (dropTargeted_) return Mode::dropTarget;
  if (recorder != nullptr && recorder->isRecording()) return hovering_ ? Mode::recordingControls : Mode::recording;
  if (compressing_) return Mode::compressing;
  if (hovering_ && !hud_.tray().empty()) return Mode::tray;
  return Mode::idle;
}

void NotchHUDController::setPanelFrame(const Rect& frame) {
  // Kept in the layout's coordinates so that apply() can compare it with the next target; the
  // panel gets the converted rectangle.
  frame_ = frame;
  panel_->setGeometry(ScreenPlacement::screenRect(frame, uses_.screen.primaryScreenRect()));
}

void NotchHUDController::apply() {
  if (!placement_) {
    panel_->hide();
    if (hud_.mode() != Mode::idle) hud_.setMode(Mode::idle);
    return;
  }
  Mode next = mode();
  Rect target = NotchHUDLayout::frame(shape(next), placement_->notch, placement_->screen.frame);
  bool visible = panel_->isVisible();
  bool animate = false;
  if (visible) {
    // Nothing to do when mode and frame both match. During a transition frame_ is the enlarged
    // frame, so a repeated call usually passes this test and restarts the settling.
    if (hud_.mode() == next && frame_ == target) return;
    // Frames that don't overlap, as when the notch moves to another display, are switched at once;
    // a frame holding both would span the gap between them.
    animate = !reduceMotion && frame_.intersects(target);
  }
  // Outdates the settle timers already running. If a transition to the tray is number 7 and
  // closing it is number 8, the timer of 7 fires without cutting the panel to the tray's size.
  std::uint64_t generation = ++generation_;
  hud_.setNotchHeight(placement_->notch.height());
  // While animating the window holds both frames, so the shape can change inside it.
  setPanelFrame(animate ? NotchHUDLayout::transitionFrame(frame_, target) : target);
  if (!visible) {
    panel_->show();
    panel_->raise();
  }
  // Set after the panel has its new frame, so the view has room when it changes shape.
  hud_.setMode(next);
  hud_.setSize(target.size);
  if (animate)
    QTimer::singleShot(settleMilliseconds, this, [this, generation, target] {
      if (generation == generation_) setPanelFrame(target);
    });
}

void NotchHUDController::refresh() {
  const CapturePreferences& settings = uses_.state.preferences();
  placement_ = NotchGeometry::placement(screens_.current(), settings.useNotch, screens_.menuBarFrames());
  std::int64_t megabytes = Saturating::floored(settings.recording.compressTargetMB);
  hud_.setDropHint(tr("Images open in the editor. Videos shrink to ").toStdString() + std::to_string(megabytes) +
                   tr(" MB.").toStdString());
  apply();
}

void NotchHUDController::hover(bool entered) {
  if (hoverChanged) hoverChanged(entered);
  hoverTask_.stop();
  bool recording = recorder != nullptr && recorder->isRecording();
  if (entered) {
    // A pending collapse has just been cancelled.
    if (hovering_) return;
    // Loaded on entry and not when the delay ends, because mode() opens the tray only if it
    // already has items. During a recording the tray can't show, so the loading is skipped.
    if (!recording) loadTray();
    hoverThen_ = [this] {
      hovering_ = true;
      apply();
    };
    // Opens sooner while recording: 80 ms against 250 ms for the tray.
    hoverTask_.start(recording ? openDelayWhileRecording : openDelay);
  } else {
    hoverThen_ = [this] {
      hovering_ = false;
      apply();
    };
    hoverTask_.start(closeDelay);
  }
}

void NotchHUDController::setDropTargeted(bool targeted) {
  dropTask_.stop();
  if (targeted) {
    dropTargeted_ = true;
    apply();
  } else {
    dropTask_.start();
  }
}

void NotchHUDController::drop(const std::filesystem::path& file) {
  // A drop ends the targeting at once. Without the stop, an exit delay still pending would call
  // apply() again later.
  dropTask_.stop();
  dropTargeted_ = false;
  apply();
  drops().handle(file);
}

void NotchHUDController::compressionChanged(std::optional<double> fraction) {
  hud_.setCompressProgress(fraction.value_or(0));
  bool compressing = fraction.has_value();
  // Progress alone only updates the number; the panel is laid out again just when compression
  // starts or ends.
  if (compressing == compressing_) return;
  compressing_ = compressing;
  apply();
}

void NotchHUDController::loadTray() {
  if (!uses_.state.preferences().keepHistory) {
    // Emptied so that items loaded before history was switched off don't reopen the tray.
    hud_.setTray({});
    return;
  }
  std::vector<HistoryEntry> entries = uses_.history.history().recent(3);
  std::vector<NotchTrayItem> tray;
  for (const HistoryEntry& entry : entries) {
    NotchTrayItem item{entry, std::nullopt};
    if (auto it = thumbnails_.find(entry.path); it != thumbnails_.end()) item.thumbnail = it->second;
    tray.push_back(std::move(item));
  }
  hud_.setTray(std::move(tray));
  QPointer<NotchHUDController> self(this);
  for (const HistoryEntry& entry : entries) {
    if (thumbnails_.count(entry.path) != 0) continue;
    // Each missing thumbnail is made in its own turn of the event loop, after the tray has been
    // filled, so input can be handled between them. The cache is keyed by path, and entries found
    // in it above are not made again.
    QTimer::singleShot(0, this, [self, entry] {
      if (!self) return;
      std::optional<QImage> image;
      if (entry.kind == CaptureKind::recording) {
        if (self->videoThumbnail) image = self->videoThumbnail(entry.path);
      } else {
        image = ImageCompositing::thumbnail(std::filesystem::path(entry.path), 240);
      }
      // None: the tile keeps its placeholder and the next hover tries again.
      if (!image || image->isNull()) return;
      self->thumbnails_[entry.path] = *image;
      self->hud_.setTrayThumbnail(entry.path, *image);
    });
  }
}

void NotchHUDController::dropCapture(const QImage& image, const Rect& target, std::function<void()> landed) {
  if (!placement_ || reduceMotion) {
    // With no panel to start from, or with motion reduced, the capture counts as landed straight
    // away.
    if (landed) landed();
    return;
  }
  hud_.setCaptureThumbnail(image);
  showingCapture_ = true;
  apply();
  // Copied because placement_ may change or be cleared before the timer fires, and the flight must
  // start from where the preview was shown.
  NotchHUDPlacement placement = *placement_;
  QPointer<NotchHUDController> self(this);
  QTimer::singleShot(previewMilliseconds, this, [self, image, target, placement, landed = std::move(landed)] {
    if (!self) return;
    Rect hudFrame = NotchHUDLayout::frame(NotchHUDLayout::capture, placement.notch, placement.screen.frame);
    Rect start = NotchHUDLayout::captureThumbnailFrame(Size{double(image.width()), double(image.height())}, hudFrame,
                                                       placement.notch.height());
    // The panel leaves the capture mode just before the flight starts, so the thumbnail seems to
    // lift off from it. `landed` is passed on to the flight.
    self->showingCapture_ = false;
    self->apply();
    Rect primary = self->uses_.screen.primaryScreenRect();
    ThumbnailFlight::fly(image, ScreenPlacement::screenRect(start, primary),
                         ScreenPlacement::screenRect(target, primary), landed);
  });
}

NotchHUDView::Actions NotchHUDController::actions() {
  QPointer<NotchHUDController> self(this);
  NotchHUDView::Actions a;
  a.hover = [self](bool entered) {
    if (self) self->hover(entered);
  };
  a.dropTargeted = [self](bool targeted) {
    if (self) self->setDropTargeted(targeted);
  };
  a.drop = [self](const std::filesystem::path& file) {
    if (self) self->drop(file);
  };
  a.stop = [self] {
    // The view may still offer the button just after a recording has ended, so the state is
    // checked at the click.
    if (self && self->recorder != nullptr && self->recorder->isRecording()) self->recorder->stop();
  };
  a.togglePause = [self] {
    if (!self || self->recorder == nullptr) return;
    if (self->recorder->isPaused()) self->recorder->resume();
    else self->recorder->pause();
  };
  a.open = [self](const HistoryEntry& entry) {
    if (!self) return;
    // Recordings open in the default application; other entries go to the editor.
    if (entry.kind == CaptureKind::recording) self->uses_.history.openInDefaultApp(entry);
    else self->uses_.history.edit(entry);
  };
  a.showHistory = [self] {
    if (self && self->showHistory) self->showHistory();
  };
  return a;
}

// Builds the view and connects the signals, so it is meant to run once: a second call would add
// another view and double the connections. The recorder is passed to the view and hooked up here,
// which is why it has to be set beforehand.
void NotchHUDController::start() {
  view_ = new NotchHUDView(hud_, recorder, actions(), uses_.drops, panel_.get());
  view_->setGeometry(panel_->rect());
  // Keeps the view as large as the panel, whose size changes with each mode. It returns false so
  // the panel still handles the event, and it belongs to the panel, as the view does.
  struct Fill : QObject {
    NotchHUDView* view;
    Fill(NotchHUDView* v, QObject* parent) : QObject(parent), view(v) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Resize) view->setGeometry(static_cast<QWidget*>(watched)->rect());
      return false;
    }
  };
  panel_->installEventFilter(new Fill(view_, panel_.get()));
  auto screensChanged = [this] { refresh(); };
  connect(qApp, &QGuiApplication::screenAdded, this, screensChanged);
  connect(qApp, &QGuiApplication::screenRemoved, this, screensChanged);
  connect(qApp, &QGuiApplication::primaryScreenChanged, this, screensChanged);
  connect(&uses_.state, &AppState::preferencesChanged, this, [this] { refresh(); });
  // Takes over the recorder's single `changed` slot; a function set there earlier is replaced.
  if (recorder != nullptr) recorder->changed = [this] { refresh(); };
  // The signals above report only later changes, so the first placement has to be worked out here.
  refresh();
}

}  // namespace pictrove
