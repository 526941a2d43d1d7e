#pragma once
// Our windows on a Wayland desktop: it places them, and gives the focus to
// a window only as the person's own action allows.
#include "Platform/OwnWindows.h"

namespace pictrove {

class WaylandOwnWindows final : public OwnWindows {
 public:
  bool activate(QWindow& window, std::uint32_t pressTime) override;
  // Workspaces are the desktop's: a window stays where it was opened.
  void showOnAllDesktops(QWindow&) override {}
  bool placesWindows() const override { return false; }
};

}  // namespace pictrove
