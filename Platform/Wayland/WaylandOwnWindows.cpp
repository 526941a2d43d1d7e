#include "Platform/Wayland/WaylandOwnWindows.h"

#include <QWindow>

namespace pictrove {

bool WaylandOwnWindows::activate(QWindow& window, std::uint32_t) {
  // Qt asks through xdg-activation where the desktop has it.
  window.requestActivate();
  return true;
}

}  // namespace pictrove
