/*
 * Passes the focus request to Qt; true means asked, not granted.
 */
#include "Platform/Linux/Windows/QtOwnWindows.h"

#include <QWindow>

namespace pictrove {

bool QtOwnWindows::activate(QWindow& window, std::uint32_t) {
  window.requestActivate();
  return true;
}

}  // namespace pictrove
