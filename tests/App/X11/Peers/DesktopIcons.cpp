// A desktop as a file manager draws one: the root window's picture published
// as _XROOTPMAP_ID (teal on the left half, orange on the right), and over it
// a full-screen window of the desktop type showing the same picture with
// magenta icons on it. Prints "shown" once both are up, then draws until it
// is ended. With --unpublished the root keeps its picture to itself, as a
// desktop that draws its own background does.
//
//   PictroveDesktopIcons [--unpublished]
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t teal = 0x008080, orange = 0xFF8C00, magenta = 0xFF00FF;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t out = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return out;
}

void fill(xcb_connection_t* c, xcb_drawable_t target, xcb_gcontext_t gc, std::uint32_t colour, xcb_rectangle_t r) {
  xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
  xcb_poly_fill_rectangle(c, target, gc, 1, &r);
}

// The picture; with icons, the desktop window's look.
void draw(xcb_connection_t* c, xcb_drawable_t target, xcb_gcontext_t gc, std::uint16_t w, std::uint16_t h, bool icons) {
  fill(c, target, gc, teal, {0, 0, static_cast<std::uint16_t>(w / 2), h});
  fill(c, target, gc, orange, {static_cast<std::int16_t>(w / 2), 0, static_cast<std::uint16_t>(w - w / 2), h});
  if (!icons) return;
  for (std::int16_t row = 0; row < 4; ++row)
    for (std::int16_t column = 0; column < 2; ++column)
      fill(c, target, gc, magenta,
           {static_cast<std::int16_t>(60 + column * 120), static_cast<std::int16_t>(60 + row * 120), 64, 64});
}

}  // namespace

int main(int argc, char** argv) {
  const bool published = !(argc > 1 && std::strcmp(argv[1], "--unpublished") == 0);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return std::fprintf(stderr, "no X server\n"), 2;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const std::uint16_t w = screen->width_in_pixels, h = screen->height_in_pixels;
  xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, screen->root, 0, nullptr);

  // The root's picture, kept while this client lives.
  xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, w, h);
  draw(c, pixmap, gc, w, h, false);
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
    if (published)
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom(c, name), XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    else
      xcb_delete_property(c, screen->root, atom(c, name));
  }
  xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
  xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);

  xcb_window_t desktop = xcb_generate_id(c);
  std::uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_EXPOSURE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, desktop, screen->root, 0, 0, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, desktop, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
  const char name[] = "Desktop Icons";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, desktop, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof name - 1, name);
  xcb_map_window(c, desktop);
  xcb_flush(c);

  bool announced = false;
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    if ((event->response_type & 0x7f) == XCB_EXPOSE) {
      draw(c, desktop, gc, w, h, true);
      xcb_flush(c);
      if (!announced) {
        std::puts("shown");
        std::fflush(stdout);
        announced = true;
      }
    }
    std::free(event);
  }
  return 0;
}
