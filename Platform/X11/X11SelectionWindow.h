#pragma once
// A connection of our own with a window for the clipboard's transfers, and
// the atoms both sides of one name. Used by one thread at a time.
#include <memory>

#include <xcb/xcb.h>

#include "Platform/X11/X11Connection.h"

namespace pictrove {

struct X11SelectionWindow {
  std::unique_ptr<X11Connection> x;
  xcb_window_t window = XCB_NONE;
  xcb_atom_t clipboard = XCB_NONE, targets = XCB_NONE, incr = XCB_NONE;

  // Connected, with the window (the one before gone with its connection).
  bool connect() {
    x = X11Connection::open();
    if (!x) return false;
    window = x->makePropertyWindow();
    clipboard = x->atom("CLIPBOARD");
    targets = x->atom("TARGETS");
    incr = x->atom("INCR");
    return !xcb_connection_has_error(x->get());
  }
  bool connected() const { return x && !xcb_connection_has_error(x->get()); }
};

}  // namespace pictrove
