/*
 * Pairs each child in a window tree reply with its attributes and geometry, and keeps those that
 * can show pixels, in the tree's stacking order.
 */
#include "Platform/X11/X11StackedWindows.h"

#include "Platform/X11/X11Connection.h"
#include "Platform/X11/XcbReply.h"

namespace pictrove {

StackedWindows shownChildren(X11Connection& x, const xcb_query_tree_reply_t& tree) {
  xcb_connection_t* c = x.get();
  const xcb_window_t* children = xcb_query_tree_children(&tree);
  const int count = xcb_query_tree_children_length(&tree);
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  std::vector<xcb_get_geometry_cookie_t> geometries;
  // Both vectors are filled in step, so index i means the same child in all three lists.
  for (int i = 0; i < count; ++i) {
    attributes.push_back(xcb_get_window_attributes(c, children[i]));
    geometries.push_back(xcb_get_geometry(c, children[i]));
  }
  StackedWindows out;
  for (int i = 0; i < count; ++i) {
    Freed<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(c, attributes[i], nullptr)};
    Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c, geometries[i], nullptr)};
    // A child destroyed since the tree was taken yields null replies.
    if (!a || !g) {
      out.whole = false;
      continue;
    }
    if (a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class == XCB_WINDOW_CLASS_INPUT_ONLY) continue;
    // X leaves the border out of the size: 100 wide with a border of 2 becomes 104.
    out.shown.push_back({children[i], Rect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width)});
  }
  return out;
}

}  // namespace pictrove
