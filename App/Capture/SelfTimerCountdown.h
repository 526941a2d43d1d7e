#pragma once
#include <functional>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "App/Shell/KeyboardGrab.h"

namespace pictrove {

// The badge beside the pointer that counts down a timed capture, one number a
// second; Escape cancels. It is off the screen before it answers.
class SelfTimerCountdown final : public QWidget {
 public:
  static constexpr int side = 132;
  static constexpr int settleMilliseconds = 60;

  // `frame` in the window system's screen coordinates.
  explicit SelfTimerCountdown(const QRect& frame);

  // Answers true when every number ran out, false when cancelled.
  void run(std::vector<int> ticks, std::function<void(bool)> done);
  int value() const { return value_; }
  bool cancelled() const { return cancelled_; }
  void cancel();

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void step();

  std::vector<int> ticks_;
  std::size_t next_ = 0;
  int value_ = 0;
  bool cancelled_ = false;
  std::function<void(bool)> done_;
  QTimer second_;
  KeyboardGrab keyboard_{*this};
};

}  // namespace pictrove
