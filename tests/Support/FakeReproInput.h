#pragma once
// Presses a test makes, handed to the repro recorder as the desktop's would be.
#include <memory>

#include "App/Repro/ReproInput.h"

namespace pictrove {

class FakeReproInput final : public ReproInput {
 public:
  struct State {
    Clicks clicks;
    Keys keys;
    int starts = 0;
    int stops = 0;
    bool listening() const { return clicks != nullptr; }
  };

  explicit FakeReproInput(std::shared_ptr<State> state) : state_(std::move(state)) {}

  void start(Clicks clicks, Keys keys) override {
    ++state_->starts;
    state_->clicks = std::move(clicks);
    state_->keys = std::move(keys);
  }
  void stop() override {
    ++state_->stops;
    state_->clicks = nullptr;
    state_->keys = nullptr;
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pictrove
