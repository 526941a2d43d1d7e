#pragma once
#include <QImage>
#include <xcb/xcb.h>

namespace pictrove::X11Cursor {

// Paints the pointer's current image from XFixes onto `image`, whose top-left
// corner lies at (`originX`, `originY`) on the root; nothing without XFixes.
void draw(xcb_connection_t* connection, QImage& image, int originX, int originY);

}  // namespace pictrove::X11Cursor
