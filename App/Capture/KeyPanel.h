#pragma once
// A small frameless window above the others that takes the keyboard when it
// shows: the capture bar and the scrolling capture's controls. Its corners
// are cut from the window, so it looks right without a compositor. It says
// when it loses the focus it had.
#include <cstdint>
#include <functional>

#include <QWidget>

#include "App/Shell/KeyFocus.h"

namespace pictrove {

class OwnWindows;

class KeyPanel : public QWidget {
 public:
  explicit KeyPanel(int radius);

  // Told once the panel, after having had the focus, loses it.
  std::function<void()> onResignKey;

  // Shows the panel and asks the window system for the focus as of the key
  // press at `time` (0: now).
  void present(OwnWindows& windows, std::uint32_t time);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int radius_;
  KeyFocus focus_;
};

}  // namespace pictrove
