/*
 * Draws the server's current pointer image into a QImage through XFixes. `paint` relies on
 * `negotiate` having succeeded on the same connection; `draw` runs both on each call.
 */
#include "Platform/X11/X11Cursor.h"

#include <cstdlib>

#include <QPainter>
#include <xcb/xfixes.h>

namespace pictrove::X11Cursor {

bool negotiate(xcb_connection_t* c) {
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
  if (ext == nullptr || !ext->present) return false;
  // XFixes expects a client to state its version before other requests. The answer itself is not
  // used, only freed.
  std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
  return true;
}

void paint(xcb_connection_t* c, QImage& image, int originX, int originY) {
  auto* cursor = xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
  if (cursor == nullptr) return;
  // The hotspot, not the corner, sits at the pointer's position: x 500, hotspot 4 and origin 100
  // give left 396.
  const int left = cursor->x - cursor->xhot - originX, top = cursor->y - cursor->yhot - originY;
  if (left < image.width() && top < image.height() && left + cursor->width > 0 && top + cursor->height > 0) {
    const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor);
    // `sprite` borrows the reply's pixels without copying, so the reply is freed only after the
    // drawing.
    QImage sprite(reinterpret_cast<const uchar*>(pixels), cursor->width, cursor->height,
                  QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.drawImage(left, top, sprite);
  }
  std::free(cursor);
}

void draw(xcb_connection_t* c, QImage& image, int originX, int originY) {
  if (negotiate(c)) paint(c, image, originX, originY);
}

}  // namespace pictrove::X11Cursor
