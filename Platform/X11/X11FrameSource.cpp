/*
 * Records a rectangle of the screen from a worker thread with an X connection of its own. start()
 * tries everything that can fail, one grab included, while it can still return the reason; after
 * that the thread reports trouble through the stopped callback. The thread sleeps to the next
 * tick, grabs, paints the cursor if asked and hands the picture to the sink. One atomic flag ends
 * the loop, and stop() waits for the thread.
 */
#include "Platform/X11/X11FrameSource.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <xcb/randr.h>

#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Cursor.h"
#include "Platform/X11/X11ShmGrabber.h"

namespace pictrove {

namespace {

// Whether a RandR monitor still shows the middle of the rectangle; true when
// RandR can't say.
bool onAMonitor(xcb_connection_t* c, xcb_window_t root, const FrameSource::Request& r) {
  auto* reply = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr);
  if (reply == nullptr) return true;
  int midX = r.x + r.width / 2, midY = r.y + r.height / 2;
  // A reply that lists no monitors counts as a yes, since it gives nothing to judge by.
  bool found = xcb_randr_get_monitors_monitors_length(reply) == 0;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem > 0; xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t* m = it.data;
    // The right and bottom edges lie outside: a monitor at 0 with a width of 1920 holds 0 to 1919,
    // so a middle at 1920 belongs to its neighbour.
    if (midX >= m->x && midX < m->x + m->width && midY >= m->y && midY < m->y + m->height) found = true;
  }
  std::free(reply);
  return found;
}

}  // namespace

std::optional<std::string> X11FrameSource::start(const Request& request, Sink sink, Stopped stopped) {
  // An earlier thread must be joined first: assigning to a std::thread that is still joinable ends
  // the program.
  stop();
  std::shared_ptr<X11Connection> x = X11Connection::open();
  if (!x) return "There's no X server to record from.";
  auto grabber = std::make_shared<X11ShmGrabber>(x->get(), true);
  xcb_screen_t* screen = x->screen();
  if (request.width <= 0 || request.height <= 0 || request.x < 0 || request.y < 0 ||
      request.x + request.width > screen->width_in_pixels || request.y + request.height > screen->height_in_pixels)
    return "That area isn't on the screen.";
  if (!grabber->available()) return "The X server doesn't share its pictures (MIT-SHM is missing).";
  std::optional<X11PixelFormat> format =
      X11PixelFormat::of(xcb_get_setup(x->get()), screen, screen->root_depth, screen->root_visual);
  if (!format || !format->readable()) return "The screen's colors can't be read at this depth.";
  // This picture is thrown away. It shows that grabbing works before a thread exists.
  if (!grabber->grab(x->root(), request.x, request.y, request.width, request.height, *format))
    return "The X server refused to hand out the screen's pictures.";

  // Set before the thread starts, or its loop could see false and end at once.
  running_ = true;
  // Both callbacks run on this thread, so neither may call stop(), which would make the thread
  // join itself.
  thread_ = std::thread([this, x, grabber, format = *format, request, sink = std::move(sink),
                         stopped = std::move(stopped)] {
    xcb_connection_t* c = x->get();
    const double interval = 1.0 / std::max(1, request.frameRate);
    const double first = now();
    double lastCheck = first;
    std::int64_t tick = -1;  // the tick of the last picture
    const bool drawsCursor = request.showsCursor && X11Cursor::negotiate(c);
    while (running_) {
      const double due = first + static_cast<double>(tick + 1) * interval;
      if (const double early = due - now(); early > 0) std::this_thread::sleep_for(std::chrono::duration<double>(early));
      // stop() may have been called during the sleep.
      if (!running_) return;
      if (xcb_connection_has_error(c)) {
        stopped("The connection to the X server was lost.");
        return;
      }
      if (now() - lastCheck >= 1) {
        lastCheck = now();
        if (!onAMonitor(c, x->root(), request)) {
          stopped("That display isn't connected anymore.");
          return;
        }
      }
      // The tick nearest to the moment of the grab: a late picture is taken
      // late and keeps its time, and the ticks it missed stay empty rather
      // than being made up in a burst.
      const double taken = now();
      // With ticks 0.1 s apart and tick 3 done, a grab 0.68 s after the first moment becomes tick
      // 7, and 4 to 6 stay empty. If rounding gave 3 again, the maximum makes it 4, so times
      // always rise.
      tick = std::max(tick + 1, static_cast<std::int64_t>(std::llround((taken - first) / interval)));
      // The recording reads the colours alone.
      std::optional<QImage> image = grabber->grab(x->root(), request.x, request.y, request.width, request.height,
                                                  format, X11ShmGrabber::Padding::asServed);
      if (!image) {
        stopped(xcb_connection_has_error(c) ? "The connection to the X server was lost."
                                            : "The X server stopped handing out the screen's pictures.");
        return;
      }
      if (drawsCursor) X11Cursor::paint(c, *image, request.x, request.y);
      // The frame only points at the image's pixels, and the image goes at the end of this turn:
      // the sink must be done with them when it returns.
      sink(Frame{image->constBits(), static_cast<int>(image->bytesPerLine()), image->width(), image->height(),
                 first + static_cast<double>(tick) * interval});
    }
  });
  return std::nullopt;
}

void X11FrameSource::stop() {
  running_ = false;
  // A thread that ended by itself is still joinable, so it's joined here too.
  if (thread_.joinable()) thread_.join();
}

}  // namespace pictrove
