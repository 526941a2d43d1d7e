#pragma once
// The stop signal one request shares with the threads doing its work.
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace sibra {

class Cancellation {
 public:
  // Sets the flag and runs every registered action once, outside the lock.
  void cancel();
  bool isCancelled() const;
  // Runs `action` when cancelled (at once when already); the id removes it.
  int onCancel(std::function<void()> action);
  void remove(int id);

 private:
  mutable std::mutex lock_;
  bool cancelled_ = false;
  int next_ = 0;
  std::map<int, std::function<void()>> actions_;
};

using CancellationPtr = std::shared_ptr<Cancellation>;

// Keeps an action registered for one scope.
class CancelHook {
 public:
  CancelHook(Cancellation& c, std::function<void()> action) : c_(c), id_(c.onCancel(std::move(action))) {}
  ~CancelHook() { c_.remove(id_); }
  CancelHook(const CancelHook&) = delete;
  CancelHook& operator=(const CancelHook&) = delete;

 private:
  Cancellation& c_;
  int id_;
};

}  // namespace sibra
