#pragma once
// One xcb connection with the atoms and extension facts the backends share.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "Core/Base/Geometry.h"

namespace pictrove {

class X11Connection {
 public:
  // Connects to $DISPLAY; nullptr when there is no X server.
  static std::unique_ptr<X11Connection> open();
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  xcb_connection_t* get() const { return connection_; }
  xcb_window_t root() const { return screen_->root; }
  xcb_screen_t* screen() const { return screen_; }
  int screenNumber() const { return screenNumber_; }
  // Asked of the server once per name: an atom outlives the connection.
  xcb_atom_t atom(const char* name);
  // An unmapped window of ours that hears its own property changes: a
  // selection's requestor or owner, whose changes tell the server's time.
  xcb_window_t makePropertyWindow();

  // Property helpers; nullopt or empty when the property is missing. Those
  // taking a cookie read the answer to a request sent before (`ask`), so
  // that several wait for the server together.
  xcb_get_property_cookie_t ask(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
  std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
  std::vector<std::uint32_t> cardinals(xcb_get_property_cookie_t asked);
  std::optional<std::string> text(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
  std::optional<std::string> text(xcb_get_property_cookie_t asked, xcb_atom_t type);

  // Text as UTF-8, whatever bytes another program stored: the window's title
  // from _NET_WM_NAME (UTF-8, invalid bytes replaced), else WM_NAME (ISO
  // 8859-1, or COMPOUND_TEXT as xterm stores titles beyond it); and a STRING
  // property (ISO 8859-1, such as WM_CLASS).
  std::optional<std::string> title(xcb_window_t window);
  std::optional<std::string> latin1Text(xcb_window_t window, xcb_atom_t property);
  std::optional<std::string> latin1Text(xcb_get_property_cookie_t asked);

  // The primary monitor in root coordinates (y down); the whole root when
  // RandR knows no monitors. The second reads it from monitors asked for.
  Rect primaryRootRect();
  Rect primaryRootRect(const xcb_randr_get_monitors_reply_t* monitors) const;

  // Root coordinates (y down, origin at the root's top-left) to global
  // points (origin at the primary display's bottom-left, y up), and to
  // Quartz points (origin at the primary display's top-left, y down).
  Rect rootToGlobal(const Rect& r, const Rect& primary) const {
    return {r.origin.x - primary.origin.x, primary.maxY() - r.maxY(), r.size.width, r.size.height};
  }
  Point rootToGlobal(Point p, const Rect& primary) const {
    return {p.x - primary.origin.x, primary.maxY() - p.y};
  }
  Rect rootToQuartz(const Rect& r, const Rect& primary) const {
    return r.offsetBy(-primary.origin.x, -primary.origin.y);
  }
  Rect globalToRoot(const Rect& g, const Rect& primary) const {
    return {g.origin.x + primary.origin.x, primary.maxY() - g.maxY(), g.size.width, g.size.height};
  }

 private:
  X11Connection(xcb_connection_t* c, xcb_screen_t* s, int number) : connection_(c), screen_(s), screenNumber_(number) {}
  xcb_connection_t* connection_;
  xcb_screen_t* screen_;
  int screenNumber_;
  std::mutex atomsMutex_;  // the grabs' lane asks too
  std::map<std::string, xcb_atom_t, std::less<>> atoms_;
};

}  // namespace pictrove
