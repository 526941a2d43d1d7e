#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Platform/CameraList.h"

namespace pictrove {

// Cameras a test plugs in; it notes the threads that asked, and while held
// an answer waits for `release` (a few seconds at most, so a caller that
// waits for it on its own thread doesn't hang the test).
class FakeCameraList final : public CameraList {
 public:
  using Cameras = std::vector<std::pair<std::string, std::string>>;

  void plugIn(Cameras cameras) {
    std::lock_guard lock(mutex_);
    cameras_ = std::move(cameras);
  }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }
  std::vector<std::thread::id> askedOn() const {
    std::lock_guard lock(mutex_);
    return askedOn_;
  }

  Cameras cameras() override {
    std::unique_lock lock(mutex_);
    askedOn_.push_back(std::this_thread::get_id());
    changed_.wait_for(lock, std::chrono::seconds(3), [this] { return !held_; });
    return cameras_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Cameras cameras_;
  bool held_ = false;
  std::vector<std::thread::id> askedOn_;
};

}  // namespace pictrove
