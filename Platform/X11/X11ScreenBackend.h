#pragma once
#include <memory>

#include <QObject>

#include "Platform/ScreenBackend.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11ShmGrabber.h"

namespace pictrove {

// Displays from RandR monitors, windows from the EWMH stacking list, grabs
// through MIT-SHM (plain GetImage where shared memory is unavailable), covered
// windows through XComposite where a compositing manager redirects them, the
// pointer image from XFixes. Pixels of any true-color depth are read as
// 8-bit RGB. X11 has no per-display scale: points are pixels.
class X11ScreenBackend final : public ScreenBackend {
 public:
  // nullptr when there is no X server.
  static std::unique_ptr<X11ScreenBackend> connect();
  // Waits for a grab still under way on another thread.
  ~X11ScreenBackend() override;

  std::vector<DisplayInfo> displays() override;
  std::vector<WindowCandidate> windowsFrontToBack() override;
  std::optional<WindowCandidate> frontmostWindow() override;
  GrabResult grabDisplay(const DisplayInfo& display, bool showCursor) override;
  GrabResult grabDisplayArea(const DisplayInfo& display, const Rect& pixels) override;
  GrabResult grabCleanDisplay(const DisplayInfo& display, bool showCursor, const CleanCapturePreferences& clean,
                              bool fullScreen) override;
  std::optional<GrabResult> grabAroundOwnWindows(const DisplayInfo& display, bool showCursor,
                                                 const CleanCapturePreferences& clean, bool fullScreen) override;
  void keepWindowContents(bool on) override;
  GrabResult grabWindow(std::uint32_t windowId, bool shadow) override;
  Point pointerLocation() override;
  bool probeGrab() override;
  Rect primaryScreenRect() override { return x_->primaryRootRect(); }
  std::int32_t ownPid() const override;
  bool composites() override;
  std::optional<QImage> desktopPicture(const DisplayInfo& display) override;
  bool showsOnlyBackground(const std::vector<Rect>& areas) override;
  // The connection is xcb's, which threads may share.
  Grabber offThreadGrabber() override;

 private:
  // The grabs made through offThreadGrabber: none starts once the backend
  // is going, which waits for those under way.
  struct Grabs;
  explicit X11ScreenBackend(std::unique_ptr<X11Connection> x);
  // The window's process id, title and class.
  void describe(xcb_window_t w, WindowCandidate& window);
  // Pixels of a root-coordinate rectangle.
  GrabResult grabRoot(const Rect& rootRect, bool showCursor, X11ShmGrabber& shm);
  // A window's own pixels, covered parts included, when a compositing
  // manager redirects it; nullopt otherwise.
  std::optional<QImage> composedWindow(xcb_window_t window, const Rect& rootFrame);
  // Clean capture (X11CleanCapture.cpp): the display composed from the
  // windows' own contents over the root's background, without `excluded`.
  std::optional<QImage> composedDisplay(const Rect& rootRect, const std::vector<std::uint32_t>& excluded);
  // The display without what the clean-capture rules leave out (our own
  // windows always): a plain grab where none of that lies on it, none where
  // a window that stays can't be read.
  std::optional<GrabResult> composedGrab(const DisplayInfo& display, bool showCursor,
                                         const CleanCapturePreferences& clean, bool fullScreen);
  // What the server paints where no window is, read through a window of
  // ours that shows the root's background and is never on screen.
  std::optional<QImage> rootBackground(const Rect& rootRect);
  bool keptContents_ = false;
  std::unique_ptr<X11Connection> x_;
  X11ShmGrabber shm_;
  // Areas are grabbed many times a second: their segment keeps its pages.
  X11ShmGrabber areaShm_;
  std::optional<X11PixelFormat> rootFormat_;  // nullopt when the server describes no root visual
  bool prepared_ = false;
  bool compositeReady_ = false;
  std::shared_ptr<Grabs> grabs_;
  // The context of the segment's later readying; gone first, it takes the
  // timer with it.
  QObject later_;
};

}  // namespace pictrove
