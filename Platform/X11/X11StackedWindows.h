#pragma once
// The shown children of a window, as the window system stacks them: what
// clean capture composes from and what a hidden window leaves showing.
#include <vector>

#include <xcb/xcb.h>

#include "Core/Base/Geometry.h"

namespace pictrove {

class X11Connection;

struct StackedWindow {
  xcb_window_t id;
  Rect frame;  // in the parent's coordinates, border included
};

struct StackedWindows {
  // Bottom to top; override-redirect ones (banners, menus) included.
  std::vector<StackedWindow> shown;
  // False when a child went while it was asked about: `shown` may miss one.
  bool whole = true;
};

// The viewable, drawn children `tree` lists. Every request goes out before a
// reply is read: one wait on the server.
StackedWindows shownChildren(X11Connection& x, const xcb_query_tree_reply_t& tree);

}  // namespace pictrove
