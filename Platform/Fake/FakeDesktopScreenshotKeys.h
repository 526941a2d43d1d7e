#pragma once
#include <mutex>

#include "Platform/DesktopScreenshotKeys.h"

namespace pictrove {

// Bindings held in memory, shared with the test that made them; called from
// the section's worker thread, so every access locks.
class FakeDesktopScreenshotKeys final : public DesktopScreenshotKeys {
 public:
  struct State {
    std::mutex lock;
    std::optional<std::string> desktop = "GNOME";
    std::vector<DesktopKeyBinding> bindings;
    int reads = 0, writes = 0;
  };
  explicit FakeDesktopScreenshotKeys(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::optional<std::string> desktop() const override {
    std::lock_guard guard(state_->lock);
    return state_->desktop;
  }
  std::vector<DesktopKeyBinding> bindings() override {
    std::lock_guard guard(state_->lock);
    ++state_->reads;
    return state_->bindings;
  }
  bool setKeys(const DesktopKeyBinding& binding) override {
    std::lock_guard guard(state_->lock);
    ++state_->writes;
    for (DesktopKeyBinding& b : state_->bindings)
      if (b.desktop == binding.desktop && b.id == binding.id) {
        b.keys = binding.keys;
        return true;
      }
    return false;
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pictrove
