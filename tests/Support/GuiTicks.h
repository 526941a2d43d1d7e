#pragma once
// A 20 ms timer on the GUI thread. A slow fake that waits for its ticks ends
// only if the event loop keeps turning while the fake runs; one that blocked
// it would wait out its limit instead.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <QObject>
#include <QTimer>

namespace pictrove {

struct GuiTicks {
  QTimer timer;
  std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
  GuiTicks() {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [count = count] { ++*count; });
    timer.start();
  }
  // For the worker: true once `n` more ticks came, false after 10 s without.
  std::function<bool()> waiter(int n) const {
    return [count = count, n] {
      const int until = *count + n;
      auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (*count < until)
        if (std::chrono::steady_clock::now() > limit) return false;
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return true;
    };
  }
};

}  // namespace pictrove
