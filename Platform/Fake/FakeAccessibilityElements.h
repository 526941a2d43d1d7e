/*
 * Answers accessibility questions from a State the test shares with the object, so a test can
 * change the answers while the code under test runs. Each method holds the State's mutex while it
 * looks up its answer. `chain` and `addressField` copy the answer and the delay out, then sleep
 * before they return, which blocks the calling thread as a slow program would.
 */
#pragma once
#include <atomic>
#include <memory>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Platform/AccessibilityElements.h"

namespace pictrove {

// Chains set by a test per process; `delay` stands for a slow program.
class FakeAccessibilityElements final : public AccessibilityElements {
 public:
  struct State {
    std::mutex mutex;
    bool allowed = true;
    std::map<std::int32_t, std::vector<AccessibilityNode>> chains;  // by pid, whatever the point
    std::map<std::string, std::string> addresses;                    // by window title
    std::chrono::milliseconds delay{0};
    std::map<std::int32_t, SecureInput::FocusedField> focus;  // by pid; unknown when missing
    // Atomic because `chain` counts a read before it takes the mutex.
    std::atomic<int> reads{0};
  };

  explicit FakeAccessibilityElements(std::shared_ptr<State> state) : state_(std::move(state)) {}

  bool allowed() override {
    std::lock_guard lock(state_->mutex);
    return state_->allowed;
  }
  std::vector<AccessibilityNode> chain(Point, std::int32_t pid) override {
    ++state_->reads;
    std::chrono::milliseconds delay;
    std::vector<AccessibilityNode> out;
    {
      std::lock_guard lock(state_->mutex);
      delay = state_->delay;
      if (auto it = state_->chains.find(pid); it != state_->chains.end()) out = it->second;
    }
    // Slept after the lock is released, so a slow read doesn't hold up `allowed`, `focusedField`
    // or a test changing the State. The answer is the one from before the sleep.
    std::this_thread::sleep_for(delay);
    return out;
  }
  SecureInput::FocusedField focusedField(std::int32_t pid) override {
    std::lock_guard lock(state_->mutex);
    auto it = state_->focus.find(pid);
    return it == state_->focus.end() ? SecureInput::FocusedField::unknown : it->second;
  }
  std::optional<std::string> addressField(const std::optional<std::string>& windowTitle) override {
    std::chrono::milliseconds delay;
    std::optional<std::string> out;
    {
      std::lock_guard lock(state_->mutex);
      delay = state_->delay;
      if (auto it = state_->addresses.find(windowTitle.value_or("")); it != state_->addresses.end()) out = it->second;
    }
    std::this_thread::sleep_for(delay);
    return out;
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pictrove
