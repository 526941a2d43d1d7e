/*
 * Takes one picture of the whole desktop and cuts each display's grab out of it. takeStill() tries
 * the compositor's own copy on a background lane, where there is one, and otherwise asks the
 * screenshot portal; both ways end in stillTaken(), which stores the picture or the error with the
 * screen layout and then runs the waiting callbacks. grabDisplay() only reads that stored state,
 * so it must follow a takeStill() that has called back. pickWindow() goes to the portal on its own
 * and leaves the stored still untouched.
 */
#include "Platform/Wayland/WaylandScreenBackend.h"

#include <unistd.h>

#include <cstdio>

#include <QGuiApplication>
#include <QScreen>

#include "Platform/Wayland/Portals/PermissionStore.h"

namespace pictrove {

WaylandScreenBackend::WaylandScreenBackend(bool desktopPicksWindows,
                                           std::optional<std::chrono::milliseconds> changeHold,
                                           CompositorStill::Take compositor)
    : desktopPicksWindows_(desktopPicksWindows),
      changeHold_(changeHold),
      compositor_(std::move(compositor)),
      copyOffered_(bool(compositor_)) {}

std::vector<Output> WaylandScreenBackend::outputs(std::size_t& primary) const {
  std::vector<Output> out;
  primary = 0;
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (QScreen* screen : screens) {
    // The index is taken before the push: with the primary screen second in Qt's list it is 1. It
    // stays 0 without any screen, so callers can't take it as a valid index into an empty list.
    if (screen == QGuiApplication::primaryScreen()) primary = out.size();
    out.push_back({screen->name().toStdString(), screen->geometry(), screen->devicePixelRatio()});
  }
  return out;
}

std::vector<DisplayInfo> WaylandScreenBackend::displays() {
  std::size_t primary = 0;
  std::vector<Output> all = outputs(primary);
  return OutputLayout::displays(all, primary);
}

Rect WaylandScreenBackend::primaryScreenRect() {
  std::size_t primary = 0;
  QRect r = OutputLayout::primaryRect(outputs(primary), primary);
  return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

Point WaylandScreenBackend::pointerLocation() {
  // Where the pointer is over other programs' windows is the desktop's to
  // know: the primary display's middle stands for it.
  std::vector<DisplayInfo> all = displays();
  if (all.empty()) return {};
  return all.front().frame.center();
}

std::int32_t WaylandScreenBackend::ownPid() const { return static_cast<std::int32_t>(::getpid()); }

void WaylandScreenBackend::takeStill(std::function<void()> ready) {
  waiting_.push_back(std::move(ready));
  // One request answers every grab waiting for it.
  if (waiting_.size() > 1) return;
  if (!copyOffered_) return stillFromPortal();
  std::size_t primary = 0;
  // Read before the copy starts and handed on with its picture, so that the cutting uses the
  // layout the copy was made from.
  std::vector<Output> layout = outputs(primary);
  Background::run(
      Background::lane("Screen copy"), copies_,
      [take = compositor_, layout](Background::Token token) { return take(layout, token.stopToken()); },
      [this, layout](CompositorStill::Result copied) {
        if (auto* image = std::get_if<QImage>(&copied)) return stillTaken(std::move(*image), std::nullopt, layout);
        // A failed copy may be the moment's (an output going away): the
        // next still tries again.
        if (std::holds_alternative<CompositorStill::NotOffered>(copied)) copyOffered_ = false;
        else
          std::fprintf(stderr, "Screen copy: %s The screenshot portal is asked.\n",
                       std::get<std::string>(copied).c_str());
        stillFromPortal();
      });
}

void WaylandScreenBackend::stillFromPortal() {
  portal_.take(false, [this](PortalScreenshot::Result result) {
    // The layout is read once the portal has answered, since screens may have changed while it was
    // asked.
    std::size_t primary = 0;
    stillTaken(std::move(result.image), std::move(result.error), outputs(primary));
  });
}

void WaylandScreenBackend::stillTaken(std::optional<QImage> image, std::optional<CaptureError> error,
                                      std::vector<Output> layout) {
  // All state is set before the callbacks run, because they may call grabDisplay() straight away.
  stillOutputs_ = std::move(layout);
  still_ = std::move(image);
  failure_ = std::move(error);
  refused_ = failure_ && failure_->kind == CaptureError::Kind::permissionMissing;
  std::vector<std::function<void()>> waiting;
  // Swapped out first, so a callback that calls takeStill() finds an empty queue and starts a new
  // request, without changing the list being walked.
  waiting.swap(waiting_);
  for (auto& ready : waiting) ready();
}

void WaylandScreenBackend::forgetStillsAnswer(std::function<void(std::optional<std::string>)> done) {
  // The Screenshot portal keeps its answers under its own name in a table
  // of its own name.
  PermissionStore::forget(QStringLiteral("screenshot"), QStringLiteral("screenshot"), &portal_,
                          [this, done = std::move(done)](std::optional<std::string> problem) {
                            // Only the refusal flag is cleared; the stored failure still answers
                            // grabDisplay() until another still is taken.
                            if (!problem) refused_ = false;
                            done(std::move(problem));
                          });
}

GrabResult WaylandScreenBackend::grabDisplay(const DisplayInfo& display, bool) {
  if (failure_) return *failure_;
  if (!still_) return CaptureError::failed("The desktop hasn't handed Pictrove a screenshot.");
  // Looked up in the layout stored with the still, not the current one; a display that has no part
  // there gives the no-display error.
  auto part = OutputLayout::part(stillOutputs_, display, still_->size());
  if (!part) return CaptureError::noDisplay();
  // A part that covers the whole still shares its pixels through QImage's implicit sharing; a
  // smaller one is copied out. The still itself stays for the other displays.
  QImage image = part->pixels == still_->rect() ? *still_ : still_->copy(part->pixels);
  return GrabbedImage{std::move(image), part->scale};
}

void WaylandScreenBackend::pickWindow(std::function<void(std::optional<GrabResult>)> done) {
  portal_.take(true, [done = std::move(done)](PortalScreenshot::Result result) {
    // No result at all means the person cancelled, which callers can tell from an error. Past both
    // returns the picture is dereferenced, so the portal has to supply one in the remaining case.
    if (result.cancelled) return done(std::nullopt);
    if (result.error) return done(GrabResult(*result.error));
    const QScreen* primary = QGuiApplication::primaryScreen();
    done(GrabResult(GrabbedImage{std::move(*result.image), primary != nullptr ? primary->devicePixelRatio() : 1}));
  });
}

}  // namespace pictrove
