/*
 * Takes pictures of screens and windows through KWin and hands over to the portal backend when
 * KWin refuses or lacks its service. Work comes in two steps: an asynchronous take stores its
 * results in members, and a later grab reads them, so the take's callback must have run before the
 * grab. Each KWin outcome also updates the remembered grant, which decides whether windows are
 * listed.
 */
#include "Platform/Wayland/Plasma/PlasmaScreenBackend.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

#include "Platform/Wayland/OutputLayout.h"

namespace pictrove {

namespace {

// Plain values, so the callbacks that copy one don't depend on a QScreen that may be unplugged
// before KWin answers.
struct Screen {
  QString name;
  std::uint32_t id;
  int width;  // logical pixels
};

std::vector<Screen> screens() {
  std::vector<Screen> out;
  for (QScreen* screen : QGuiApplication::screens()) {
    const Output output{screen->name().toStdString(), screen->geometry(), screen->devicePixelRatio()};
    out.push_back({screen->name(), OutputLayout::displays({output}, 0).front().id, screen->geometry().width()});
  }
  return out;
}

// Without a primary screen the null rectangle has its origin at (0, 0), which leaves window frames
// unshifted.
QRect primaryGeometry() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary != nullptr ? primary->geometry() : QRect();
}

CaptureError errorOf(const KWinScreenshot::Result& result) {
  if (result.outcome == KWinScreenshot::Outcome::noWindow) return CaptureError::windowGone();
  return CaptureError::failed(result.problem.empty() ? "KWin didn't take the screenshot." : result.problem);
}

}  // namespace

PlasmaScreenBackend::PlasmaScreenBackend(ScreenBackend& portal,
                                         std::function<std::optional<std::vector<KWinWindow>>()> windows,
                                         QDBusConnection bus)
    : portal_(portal), windows_(std::move(windows)), kwin_(std::move(bus)) {}

// `known` runs after the grant is updated, and also after a failure, which leaves the grant as it
// was.
void PlasmaScreenBackend::ask(std::function<void()> known) {
  kwin_.ask([this, known = std::move(known)](KWinScreenshot::Outcome outcome) {
    heard(outcome);
    if (known) known();
  });
}

// Returns true only where the portal has to take over: on refused or absent.
bool PlasmaScreenBackend::heard(KWinScreenshot::Outcome outcome) {
  switch (outcome) {
    case KWinScreenshot::Outcome::refused: grant_ = Grant::refused; return true;
    case KWinScreenshot::Outcome::absent: grant_ = Grant::absent; return true;
    // A failure of the moment says nothing of the grant.
    case KWinScreenshot::Outcome::failed: return false;
    // Taken, cancelled and noWindow all mean that KWin served the request, so they count as
    // granted.
    default: grant_ = Grant::granted; return false;
  }
}

bool PlasmaScreenBackend::refusedBy(const KWinScreenshot::Result& result) {
  if (!heard(result.outcome)) return false;
  std::fprintf(stderr, "KWin takes no screenshots for this copy of Pictrove: the screenshot portal is asked.\n");
  return true;
}

std::vector<WindowCandidate> PlasmaScreenBackend::windowsFrontToBack() {
  std::vector<WindowCandidate> out;
  if (grant_ != Grant::granted || !windows_) return out;
  const std::optional<std::vector<KWinWindow>> listed = windows_();
  if (!listed) return out;
  const QRect primary = primaryGeometry();
  for (const KWinWindow& window : *listed) out.push_back(KWinWindowList::candidate(window, primary));
  return out;
}

// An id can't be turned back into a handle, so each listed window is hashed until one matches. The
// empty primary rectangle shifts only the frame, which isn't used here.
std::optional<KWinWindow> PlasmaScreenBackend::reported(std::uint32_t windowId) const {
  const std::optional<std::vector<KWinWindow>> listed = windows_ ? windows_() : std::nullopt;
  if (!listed) return std::nullopt;
  for (const KWinWindow& window : *listed)
    if (KWinWindowList::candidate(window, {}).id == windowId) return window;
  return std::nullopt;
}

void PlasmaScreenBackend::takeStill(std::function<void()> ready) {
  // Queued before the size check: a size of 1 means no round is running and this call starts one.
  waiting_.push_back(std::move(ready));
  // One round of pictures answers every grab waiting for it.
  if (waiting_.size() > 1) return;
  auto fromPortal = [this] {
    portalStills_ = true;
    portal_.takeStill([this] { stillsTaken(); });
  };
  const std::vector<Screen> all = screens();
  if (!fromKWin() || all.empty()) return fromPortal();
  portalStills_ = false;
  stills_.clear();
  failure_.reset();
  // Shared by all the callbacks, which outlive this call. Starting from the full count keeps an
  // early answer from ending the round.
  auto left = std::make_shared<std::size_t>(all.size());
  auto refused = std::make_shared<bool>(false);
  for (const Screen& screen : all) {
    kwin_.screen(screen.name, pointer_, [this, screen, left, refused, fromPortal](KWinScreenshot::Result result) {
      if (result.outcome == KWinScreenshot::Outcome::taken) {
        heard(result.outcome);
        // Pixels per logical pixel: an image 3840 wide for a screen 1920 wide gives 2.
        const double scale = screen.width > 0 ? double(result.image.width()) / screen.width : 1;
        stills_[screen.id] = GrabbedImage{std::move(result.image), scale > 0 ? scale : 1};
      } else if (refusedBy(result)) {
        *refused = true;
      } else if (!failure_) {
        // Only the first failure is kept; screens that were taken keep their pictures.
        failure_ = errorOf(result);
      }
      if (--*left > 0) return;
      // One refusal sends the whole round to the portal, even if other screens were taken, so a
      // round never mixes the two sources.
      if (*refused) return fromPortal();
      stillsTaken();
    });
  }
}

void PlasmaScreenBackend::stillsTaken() {
  // Emptied before the callbacks run, so one that calls takeStill() again starts a new round
  // instead of changing the list being walked.
  std::vector<std::function<void()>> waiting;
  waiting.swap(waiting_);
  for (auto& ready : waiting) ready();
}

GrabResult PlasmaScreenBackend::grabDisplay(const DisplayInfo& display, bool showCursor) {
  if (portalStills_) return portal_.grabDisplay(display, showCursor);
  auto it = stills_.find(display.id);
  // Checked before the failure, so one screen's error doesn't hide another's picture. The still is
  // copied and can be grabbed again.
  if (it != stills_.end()) return it->second;
  if (failure_) return *failure_;
  return CaptureError::noDisplay();
}

void PlasmaScreenBackend::takeWindowStill(std::uint32_t windowId, bool, std::function<void()> ready) {
  // Dropped first, so that when KWin isn't asked or refuses, grabWindow() finds nothing and turns
  // to the portal.
  window_.reset();
  std::optional<KWinWindow> window = reported(windowId);
  if (!window || !fromKWin()) return ready();
  // With its frame, as the person sees it; KWin has no shadow to keep.
  kwin_.window(window->handle, pointer_, true,
               [this, windowId, ready = std::move(ready)](KWinScreenshot::Result result) {
                 if (result.outcome == KWinScreenshot::Outcome::taken) {
                   heard(result.outcome);
                   // The scale of 1 is provisional; grabWindow() replaces it once it finds the
                   // window's screen.
                   window_.emplace(windowId, GrabbedImage{std::move(result.image), 1});
                 } else if (!refusedBy(result)) {
                   window_.emplace(windowId, errorOf(result));
                 }
                 ready();
               });
}

GrabResult PlasmaScreenBackend::grabWindow(std::uint32_t windowId, bool shadow) {
  if (window_ && window_->first == windowId) {
    // The picture is moved out and can be grabbed once; another grab of the same id goes to the
    // portal.
    GrabResult grab = std::move(window_->second);
    window_.reset();
    // KWin's own pixels: as many a point as the output the window is on has.
    if (auto* shot = std::get_if<GrabbedImage>(&grab); shot != nullptr)
      if (std::optional<KWinWindow> listed = reported(windowId))
        if (const QScreen* screen = QGuiApplication::screenAt(listed->frame.center()))
          shot->scale = screen->devicePixelRatio();
    return grab;
  }
  return portal_.grabWindow(windowId, shadow);
}

void PlasmaScreenBackend::pickWindow(std::function<void(std::optional<GrabResult>)> done) {
  if (!fromKWin()) return portal_.pickWindow(std::move(done));
  // The decoration's shadow isn't KWin's to leave out; its frame is the
  // window's, as the person sees it.
  kwin_.activeWindow(pointer_, true, [this, done = std::move(done)](KWinScreenshot::Result result) mutable {
    if (result.outcome == KWinScreenshot::Outcome::taken) {
      heard(result.outcome);
      const QScreen* primary = QGuiApplication::primaryScreen();
      return done(
          GrabResult(GrabbedImage{std::move(result.image), primary != nullptr ? primary->devicePixelRatio() : 1}));
    }
    // `done` is still unused here, so it can move on to the portal; the lambda is mutable to allow
    // that.
    if (refusedBy(result)) return portal_.pickWindow(std::move(done));
    // A cancelled pick answers with nullopt, which keeps it apart from an error.
    if (result.outcome == KWinScreenshot::Outcome::cancelled) return done(std::nullopt);
    done(GrabResult(errorOf(result)));
  });
}

}  // namespace pictrove
