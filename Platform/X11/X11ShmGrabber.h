#pragma once
#include <cstddef>
#include <memory>
#include <optional>

#include <QImage>
#include <xcb/xcb.h>

#include "Platform/X11/X11PixelFormat.h"

namespace pictrove {

// Grabs through MIT-SHM into one segment that stays attached on both sides
// between grabs. A new segment costs the X server a page fault for every
// page it writes, which for a 4K screen is most of a grab; a kept one costs
// only the copy. The image handed out lives in the segment itself; while one
// is still alive, the next grab uses a segment of its own. When an image is
// released, this process gives back its own pages of the segment (the server
// keeps the contents) once no grab came for two seconds, so that a large
// screen costs no resident memory at rest and grabs in a row don't map them
// again each time.
class X11ShmGrabber {
 public:
  // `keepsPages` keeps this process's pages of the segment between grabs:
  // for grabbing many times a second, where faulting them in again each time
  // would cost more than the grab.
  explicit X11ShmGrabber(xcb_connection_t* connection, bool keepsPages = false);
  ~X11ShmGrabber();
  X11ShmGrabber(const X11ShmGrabber&) = delete;
  X11ShmGrabber& operator=(const X11ShmGrabber&) = delete;

  // Whether the server has the extension and takes our segments.
  bool available() const { return available_; }

  // A rectangle of a drawable whose pixels come in `format`, as RGB32 (or
  // premultiplied ARGB32 for 32-bit drawables of the common layout); nullopt
  // when the server refuses or the format is unreadable. Other layouts than
  // the common one are converted into an image of their own.
  //
  // `Padding::asServed` leaves the fourth byte of a 24-bit drawable's pixels
  // as the server wrote it, which an RGB32 image must have at 255: only for
  // a reader of the colour bytes alone (a recording's conversion), which is
  // spared a pass over every pixel.
  enum class Padding { opaque, asServed };
  std::optional<QImage> grab(xcb_drawable_t drawable, int x, int y, int width, int height,
                             const X11PixelFormat& format = {}, Padding padding = Padding::opaque);

  // Makes the kept segment large enough for `width` × `height` and has the
  // server fill it once from `drawable`, so that the first capture finds it
  // ready. False when the server refuses.
  bool prepare(xcb_drawable_t drawable, int width, int height, const X11PixelFormat& format = {});

  // Bytes of the kept segment (0 without one); for tests.
  std::size_t keptBytes() const;
  // Bytes of the kept segment, from its start, whose pages this process has
  // mapped; for tests.
  std::size_t mappedBytes() const;
  // Gives back this process's pages of the kept segment now, as two seconds
  // without a grab do; for tests.
  void letGoOfPages();

  struct Shared;

 private:
  xcb_connection_t* connection_;
  bool available_ = false;
  std::shared_ptr<Shared> shared_;
};

}  // namespace pictrove
