/*
 * Passes the clicks and keys a test sends through State on to the handlers given to `start`. State
 * is shared, so a test that holds it can still look at `started` after the source is gone. Input
 * sent before a successful `start`, or after `stop`, is dropped.
 */
#pragma once
#include <memory>

#include "Platform/InputSource.h"

namespace pictrove {

// Clicks and keys a test sends by hand; `started` tells what is listening.
class FakeInputSource final : public InputSource {
 public:
  struct State {
    bool works = true;
    bool started = false;
    std::function<void(const InputClick&)> onClick;
    std::function<void(const InputKey&)> onKey;
    void click(const InputClick& c) {
      if (started && onClick) onClick(c);
    }
    void key(const InputKey& k) {
      if (started && onKey) onKey(k);
    }
  };

  explicit FakeInputSource(std::shared_ptr<State> state) : state_(std::move(state)) {}
  ~FakeInputSource() override { stop(); }

  bool start(std::function<void(const InputClick&)> onClick, std::function<void(const InputKey&)> onKey) override {
    if (!state_->works) return false;
    state_->onClick = std::move(onClick);
    state_->onKey = std::move(onKey);
    state_->started = true;
    return true;
  }
  void stop() override {
    state_->started = false;
    // Clearing the handlers also lets go of whatever they captured.
    state_->onClick = nullptr;
    state_->onKey = nullptr;
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pictrove
