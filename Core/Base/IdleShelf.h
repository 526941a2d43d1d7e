#pragma once
// Things kept between uses and let go together once none was used for a
// quiet period, by a thread of its own that starts with the first thing put
// back. Whatever is taken is the caller's until it is given back.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace pictrove {

template <class Item>
class IdleShelf {
 public:
  // `release` lets go of what the shelf held, outside its lock.
  using Release = std::function<void(std::vector<Item>&)>;

  IdleShelf(std::chrono::milliseconds quiet, Release release) : quiet_(quiet), release_(std::move(release)) {}

  ~IdleShelf() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (reaper_.joinable()) reaper_.join();
    releaseAll();
  }

  IdleShelf(const IdleShelf&) = delete;
  IdleShelf& operator=(const IdleShelf&) = delete;

  // The newest item that `fits`, if any. Asking counts as a use.
  template <class Fits>
  std::optional<Item> take(Fits fits) {
    std::lock_guard lock(mutex_);
    lastUse_ = Clock::now();
    auto found = std::find_if(items_.rbegin(), items_.rend(), fits);
    if (found == items_.rend()) return std::nullopt;
    Item item = std::move(*found);
    items_.erase(std::next(found).base());
    return item;
  }

  void give(Item item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    usedLocked();
  }

  // A use that puts nothing back.
  void used() {
    std::lock_guard lock(mutex_);
    usedLocked();
  }

  void setQuiet(std::chrono::milliseconds quiet) {
    std::lock_guard lock(mutex_);
    quiet_ = quiet;
    changed_.notify_all();
  }

  void releaseAll() {
    std::vector<Item> going;
    {
      std::lock_guard lock(mutex_);
      going.swap(items_);
    }
    if (!going.empty()) release_(going);
  }

  std::size_t size() {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  using Clock = std::chrono::steady_clock;

  void usedLocked() {
    lastUse_ = Clock::now();
    try {
      if (!reaper_.joinable()) reaper_ = std::thread([this] { reap(); });
    } catch (const std::system_error&) {
      // Out of threads: the items wait for the next use's try.
    }
    changed_.notify_all();
  }

  void reap() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (items_.empty()) {
        changed_.wait(lock);
      } else if (Clock::now() >= lastUse_ + quiet_) {
        std::vector<Item> going;
        going.swap(items_);
        lock.unlock();
        release_(going);
        lock.lock();
      } else {
        changed_.wait_until(lock, lastUse_ + quiet_);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Item> items_;
  Clock::time_point lastUse_;
  std::chrono::milliseconds quiet_;
  Release release_;
  bool stopping_ = false;
  std::thread reaper_;
};

}  // namespace pictrove
