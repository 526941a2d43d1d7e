#pragma once
#include "App/Shell/Retrying.h"

class QWidget;
class QWindow;

namespace pictrove {

// Takes the keyboard for one of our windows, so that Escape reaches it
// wherever the focus was. The grab is retried for a while: the shortcut that
// opened the window may still hold the keyboard.
class KeyboardGrab {
 public:
  explicit KeyboardGrab(QWidget& window);
  ~KeyboardGrab();
  KeyboardGrab(const KeyboardGrab&) = delete;
  KeyboardGrab& operator=(const KeyboardGrab&) = delete;

  void start();
  void stop();

  // Whether a grab of ours holds the keyboard for `window`.
  static bool holds(const QWindow& window);

 private:
  bool attempt();

  QWidget& window_;
  Retrying retry_;
};

}  // namespace pictrove
