/*
 * Drives a scrolling capture as a loop of timer waits and worker answers. run() shows the windows
 * and makes the stitcher from the first frame; then next() may post a scroll and waits,
 * afterWait() grabs a frame for the worker, and stitched() judges the step and calls next() again,
 * so at most one frame is in flight. The buttons only set ending_, which next() and afterWait()
 * turn into finish().
 */
#include "App/Capture/ScrollingCaptureSession.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "App/Capture/ScreenPlacement.h"
#include "App/Capture/ScrollControlPanel.h"
#include "App/Capture/ScrollStitchWorker.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Recording/RecordingBorderWindow.h"
#include "Platform/OwnWindows.h"
#include "App/Shell/MakerPalette.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/ScrollingCapture.h"
#include "Imaging/ScrollStitcher.h"
#include "Platform/PointerInput.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

namespace {

int milliseconds(double seconds) { return static_cast<int>(seconds * 1000); }

// The global points of a rectangle of the window system's screen coordinates.
Rect globalRect(const QRect& screen, const Rect& primaryScreen) {
  // Global points count y upwards, so the lower edge gives the y: with a primary screen from 0 to
  // 1080, a rectangle at y 100 and 200 high gets 1080 - 300 = 780.
  return {screen.x() - primaryScreen.minX(), primaryScreen.maxY() - (screen.y() + screen.height()),
          double(screen.width()), double(screen.height())};
}

}  // namespace

ScrollingCaptureSession::ScrollingCaptureSession(ScreenBackend& screen, OwnWindows& windows, AgentToast& toast,
                                                 std::function<void(const CaptureError&)> present,
                                                 PointerInput& pointer, DisplayInfo display, Rect rect)
    : screen_(screen),
      windows_(windows),
      toast_(toast),
      present_(std::move(present)),
      pointer_(pointer),
      display_(std::move(display)),
      rect_(rect) {}

// Takes the windows down without calling done_; worker answers still on their way are dropped with
// worker_.
ScrollingCaptureSession::~ScrollingCaptureSession() { tearDown(); }

void ScrollingCaptureSession::run(std::function<void(std::optional<QImage>)> done) {
  done_ = std::move(done);
  // Before show(), since the panel fits its width to this only once.
  state_.setCanScrollForYou(pointer_.canPost());
  show();
  std::optional<QImage> first = frame();
  std::optional<ScrollStitcher> stitcher;
  if (first)
    stitcher = ScrollStitcher::make(*first, ScrollingCapture::maximumHeight,
                                    ScrollingCapture::ignoredRightColumns(display_.scale, first->width()));
  if (!stitcher) {
    // The first frame failed or gave no stitcher: the caller gets none before run() returns.
    ending_ = Ending::cancelled;
    return finish();
  }
  frameHeight_ = first->height();
  state_.setHeight(first->height());
  worker_ = std::make_unique<ScrollStitchWorker>(std::move(*stitcher));
  next();
}

QRect ScrollingCaptureSession::screenArea() const {
  return ScreenPlacement::screenRect(CaptureGeometry::global(rect_, display_), screen_.primaryScreenRect());
}

void ScrollingCaptureSession::show() {
  Rect primary = screen_.primaryScreenRect();
  QRect area = screenArea();
  // The outline lies just outside the area, so no frame holds it.
  int grow = RecordingBorderWindow::width;
  outline_ = std::make_unique<RecordingBorderWindow>(area.adjusted(-grow, -grow, grow, grow),
                                                     MakerPalette::leaf.current());
  outline_->show();

  control_ = std::make_unique<ScrollControlPanel>(state_);
  // The buttons only note the ending; the loop acts on it at its next check, so the panel is not
  // destroyed inside its own click.
  control_->onDone = [this] { ending_ = Ending::done; };
  control_->onCancel = [this] { ending_ = Ending::cancelled; };
  control_->onScrollForYou = [this] { toggleScrollForYou(); };

  QRect displayScreen = ScreenPlacement::screenRect(display_.frame, primary);
  // The whole display stands in when no QScreen has exactly its geometry.
  QRect visible = displayScreen;
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->geometry() == displayScreen) visible = screen->availableGeometry();
  QSize size = control_->size();
  Point origin = ScrollingCapture::controlOrigin(CaptureGeometry::global(rect_, display_),
                                                 {double(size.width()), double(size.height())},
                                                 globalRect(visible, primary), 10);
  QRect placed = ScreenPlacement::screenRect(Rect(origin.x, origin.y, size.width(), size.height()), primary);
  control_->move(placed.topLeft());
  // X11 can't leave the panel out of a grab: where it had to go inside the
  // area, the frames leave its band out.
  if (placed.intersects(area)) panelBand_ = placed.intersected(area);
  control_->present(windows_, 0);
}

// Keeps the larger strip above or below the panel's band. For an area at y 100 and 600 high with a
// band at y 600 and 64 high, above is 500 and below is 699 - 663 = 36, so the top 500 points stay.
// The band is set once, in show(), so the frames keep one size.
std::optional<Rect> ScrollingCaptureSession::framePixels() const {
  Rect local = rect_;
  if (!panelBand_.isEmpty()) {
    QRect area = screenArea();
    double above = panelBand_.top() - area.top(), below = area.bottom() - panelBand_.bottom();
    if (above >= below) local = Rect(rect_.minX(), rect_.minY(), rect_.width(), above);
    else local = Rect(rect_.minX(), rect_.maxY() - below, rect_.width(), below);
  }
  return CaptureGeometry::pixelRect(local, display_.scale, display_.pixelSize());
}

// Only a grab error is told through present_; an empty pixel area or image gives none silently.
std::optional<QImage> ScrollingCaptureSession::frame() {
  std::optional<Rect> pixels = framePixels();
  if (!pixels) return std::nullopt;
  GrabResult grab = screen_.grabDisplayArea(display_, *pixels);
  if (auto* error = std::get_if<CaptureError>(&grab)) {
    present_(*error);
    return std::nullopt;
  }
  QImage image = std::get<GrabbedImage>(grab).image;
  if (image.isNull() || image.width() < 1 || image.height() < 1) return std::nullopt;
  return image;
}

void ScrollingCaptureSession::next() {
  if (ending_) return finish();
  bool posted = session_.autoScrolling && postScroll();
  scrolled_ = posted;
  // A posted scroll gets the settle time before the grab, so that the page can come to rest.
  double wait = posted ? ScrollingCapture::autoScrollSettle : ScrollingCapture::frameInterval;
  QTimer::singleShot(milliseconds(wait), this, [this] { afterWait(); });
}

void ScrollingCaptureSession::afterWait() {
  if (ending_) return finish();
  std::optional<QImage> grabbed = frame();
  if (!grabbed) {
    // One failed frame gives up what was stitched so far.
    ending_ = Ending::cancelled;
    return finish();
  }
  worker_->add(std::move(*grabbed), [this](ScrollStep step, int height) { stitched(step, height); });
}

void ScrollingCaptureSession::stitched(ScrollStep step, int height) {
  state_.setHeight(height);
  if (step.kind == ScrollStep::Kind::appended) notches_.appended(step.rows);
  else if (step.kind == ScrollStep::Kind::noOverlap) notches_.lost();
  // A still page after no scroll (the pointer is off the area) is no sign
  // of the page's end.
  bool counts = step.kind != ScrollStep::Kind::unchanged || scrolled_;
  // The test of ending_ keeps a Cancel pressed during the stitch from becoming Done.
  if (counts && session_.record(step) == ScrollSession::Decision::finish && !ending_) ending_ = Ending::done;
  state_.setHint(session_.hint);
  next();
}

bool ScrollingCaptureSession::pointerInArea() {
  return CaptureGeometry::global(rect_, display_).contains(screen_.pointerLocation());
}

// False means nothing was scrolled, and next() then waits the ordinary interval. canPost() is
// asked each time; once it says no, auto-scrolling stops and its button is hidden.
bool ScrollingCaptureSession::postScroll() {
  if (!pointer_.canPost()) {
    session_.autoScrolling = false;
    state_.setAutoScrolling(false);
    state_.setCanScrollForYou(false);
    return false;
  }
  // The wheel scrolls what lies under the pointer: only the area's page.
  if (!pointerInArea()) return false;
  // Points to pixels, to match the frame height: a step of 400 at scale 2 wants 800.
  double wanted = ScrollingCapture::autoScrollStep(rect_.height()) * display_.scale;
  int notches = notches_.next(wanted, frameHeight_);
  if (!pointer_.scrollDown(notches)) return false;
  // Told only after the scroll went out; stitched() later reports the rows it brought or a lost
  // overlap.
  notches_.turned(notches);
  return true;
}

void ScrollingCaptureSession::toggleScrollForYou() {
  if (!state_.canScrollForYou()) return;
  session_.autoScrolling = !session_.autoScrolling;
  state_.setAutoScrolling(session_.autoScrolling);
  // After a click on a panel outside the area the pointer is off the page, and postScroll() would
  // refuse to scroll.
  if (session_.autoScrolling && !pointerInArea()) {
    QPointF centre = QRectF(screenArea()).center();
    pointer_.warp({centre.x(), centre.y()});
  }
}

// Answers once: done_ is emptied first, so a second call returns at once. The windows go before
// the answer, and nothing of the session is used after it.
void ScrollingCaptureSession::finish() {
  if (!done_) return;
  auto done = std::move(done_);
  done_ = nullptr;
  if (ending_ != Ending::done || !worker_) {
    tearDown();
    return done(std::nullopt);
  }
  if (session_.hint == ScrollHint::reachedEnd || session_.hint == ScrollHint::longest)
    toast_.show(tr(std::string(text(session_.hint)).c_str()), QStringLiteral("scroll"), 3.5);
  worker_->image([this, done = std::move(done)](std::optional<QImage> image) {
    tearDown();
    done(std::move(image));
  });
}

void ScrollingCaptureSession::tearDown() {
  if (outline_) outline_->hide();
  outline_.reset();
  if (control_) {
    // Cleared before hide(), so that nothing the hiding sets off calls back into the session.
    control_->onDone = control_->onCancel = control_->onScrollForYou = nullptr;
    control_->onResignKey = nullptr;
    control_->hide();
  }
  control_.reset();
}

}  // namespace pictrove
