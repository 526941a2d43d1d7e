#pragma once
// A shelf (Core/Base/Shelf) whose things are let go together once none was
// used for a quiet period, by a thread of its own that starts with the first
// thing put back.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Core/Base/Shelf.h"

namespace pictrove {

template <class Item>
class IdleShelf final : public Shelf<Item> {
 public:
  // `release` lets go of what the shelf held, outside its lock.
  using Release = std::function<void(std::vector<Item>&)>;

  IdleShelf(std::chrono::milliseconds quiet, Release release) : quiet_(quiet), release_(std::move(release)) {}

  ~IdleShelf() override {
    {
      std::lock_guard lock(this->mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (reaper_.joinable()) reaper_.join();
    releaseAll();
  }

  // Taking counts as a use, and so does giving. A use that puts nothing back.
  void used() {
    std::lock_guard lock(this->mutex_);
    gaveLocked();
  }

  void setQuiet(std::chrono::milliseconds quiet) {
    std::lock_guard lock(this->mutex_);
    quiet_ = quiet;
    changed_.notify_all();
  }

  void releaseAll() {
    std::vector<Item> going = this->takeAll();
    if (!going.empty()) release_(going);
  }

 private:
  using Clock = std::chrono::steady_clock;

  void tookLocked() override { lastUse_ = Clock::now(); }

  void gaveLocked() override {
    lastUse_ = Clock::now();
    try {
      if (!reaper_.joinable()) reaper_ = std::thread([this] { reap(); });
    } catch (const std::system_error&) {
      // Out of threads: the items wait for the next use's try.
    }
    changed_.notify_all();
  }

  void reap() {
    std::unique_lock lock(this->mutex_);
    auto& items = this->items_;
    while (!stopping_) {
      if (items.empty()) {
        changed_.wait(lock);
      } else if (Clock::now() >= lastUse_ + quiet_) {
        std::vector<Item> going;
        going.swap(items);
        lock.unlock();
        release_(going);
        lock.lock();
      } else {
        changed_.wait_until(lock, lastUse_ + quiet_);
      }
    }
  }

  std::condition_variable changed_;
  Clock::time_point lastUse_;
  std::chrono::milliseconds quiet_;
  Release release_;
  bool stopping_ = false;
  std::thread reaper_;
};

}  // namespace pictrove
