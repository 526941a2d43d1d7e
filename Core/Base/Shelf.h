#pragma once
// Things kept between uses, by any thread: take the newest that fits, give it
// back when done. Whatever is taken is the caller's until it is given back.
#include <algorithm>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pictrove {

template <class Item>
class Shelf {
 public:
  Shelf() = default;
  virtual ~Shelf() = default;
  Shelf(const Shelf&) = delete;
  Shelf& operator=(const Shelf&) = delete;

  // The newest item that `fits`, if any.
  template <class Fits>
  std::optional<Item> take(Fits fits) {
    std::lock_guard lock(mutex_);
    tookLocked();
    auto found = std::find_if(items_.rbegin(), items_.rend(), fits);
    if (found == items_.rend()) return std::nullopt;
    Item item = std::move(*found);
    items_.erase(std::next(found).base());
    return item;
  }
  std::optional<Item> take() {
    return take([](const Item&) { return true; });
  }

  void give(Item item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    gaveLocked();
  }

  // Everything on the shelf, now the caller's.
  std::vector<Item> takeAll() {
    std::vector<Item> all;
    std::lock_guard lock(mutex_);
    all.swap(items_);
    return all;
  }

  // How many of the items `fit`.
  template <class Fits>
  std::size_t count(Fits fits) {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), fits));
  }

  std::size_t size() {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 protected:
  // For a shelf that keeps time: each is called under the lock.
  virtual void tookLocked() {}
  virtual void gaveLocked() {}

  std::mutex mutex_;
  std::vector<Item> items_;
};

}  // namespace pictrove
