#pragma once
// An attempt made at once and again every 25 ms until it succeeds or its
// attempts run out: the window system may not have mapped a window yet, or
// the shortcut that opened it may still hold the keyboard.
#include <functional>

#include <QTimer>

namespace pictrove {

class Retrying {
 public:
  // `attempt` answers whether it succeeded (or has nothing left to do).
  Retrying(int attempts, std::function<bool()> attempt);
  Retrying(const Retrying&) = delete;
  Retrying& operator=(const Retrying&) = delete;

  void start();
  void stop() { timer_.stop(); }

 private:
  void once();

  QTimer timer_;
  const int attempts_;
  int made_ = 0;
  std::function<bool()> attempt_;
};

}  // namespace pictrove
