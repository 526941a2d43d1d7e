/*
 * Makes a frameless, translucent window of 200 by 32 that shows without being activated, takes no
 * focus and doesn't keep the application running once other windows have closed.
 */
#include "App/Notch/NotchPanel.h"

namespace pictrove {

NotchPanel::NotchPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus) {
  setWindowTitle(QStringLiteral("Pictrove Notch"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setAttribute(Qt::WA_QuitOnClose, false);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  resize(200, 32);
}

}  // namespace pictrove
