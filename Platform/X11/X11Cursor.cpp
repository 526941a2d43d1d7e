#include "Platform/X11/X11Cursor.h"

#include <cstdlib>

#include <QPainter>
#include <xcb/xfixes.h>

namespace pictrove::X11Cursor {

void draw(xcb_connection_t* c, QImage& image, int originX, int originY) {
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
  if (ext == nullptr || !ext->present) return;
  std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
  auto* cursor = xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
  if (cursor == nullptr) return;
  const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor);
  QImage sprite(reinterpret_cast<const uchar*>(pixels), cursor->width, cursor->height,
                QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&image);
    painter.drawImage(cursor->x - cursor->xhot - originX, cursor->y - cursor->yhot - originY, sprite);
  }
  std::free(cursor);
}

}  // namespace pictrove::X11Cursor
