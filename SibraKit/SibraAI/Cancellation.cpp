/*
 * Holds a one-way flag and the actions to run when it is set.
 */
#include "SibraKit/SibraAI/Cancellation.h"

#include <vector>

namespace sibra {

void Cancellation::cancel() {
  std::map<int, std::function<void()>> actions;
  {
    std::lock_guard guard(lock_);
    if (cancelled_) return;
    cancelled_ = true;
    // Taken out under the lock but run after it, so an action may call back into this object
    // without deadlock.
    actions.swap(actions_);
  }
  for (auto& [id, action] : actions) action();
}

bool Cancellation::isCancelled() const {
  std::lock_guard guard(lock_);
  return cancelled_;
}

int Cancellation::onCancel(std::function<void()> action) {
  {
    std::lock_guard guard(lock_);
    if (!cancelled_) {
      actions_.emplace(next_, std::move(action));
      return next_++;
    }
  }
  action();
  // Ids start at 0, so removing -1 does nothing.
  return -1;
}

void Cancellation::remove(int id) {
  std::lock_guard guard(lock_);
  actions_.erase(id);
}

}  // namespace sibra
