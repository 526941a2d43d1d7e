#pragma once
#include <QImage>
#include <xcb/xcb.h>

namespace pictrove::X11Cursor {

// Paints the pointer's current image from XFixes onto `image`, whose top-left
// corner lies at (`originX`, `originY`) on the root; nothing without XFixes.
void draw(xcb_connection_t* connection, QImage& image, int originX, int originY);

// For drawing many times on one connection: says once which XFixes this
// client speaks (a round trip), false without XFixes. After it, `paint`
// draws as `draw` does with only the round trip for the pointer's image.
bool negotiate(xcb_connection_t* connection);
void paint(xcb_connection_t* connection, QImage& image, int originX, int originY);

}  // namespace pictrove::X11Cursor
