#pragma once
#include "Platform/SingleInstance.h"

namespace pictrove {

class FakeSingleInstance final : public SingleInstance {
 public:
  Claim answer = Claim::first;
  std::function<void()> onReopen;

  Claim claim(std::function<void()> handler) override {
    if (answer == Claim::first) onReopen = std::move(handler);
    return answer;
  }
  void release() override { onReopen = nullptr; }
  // A later launch asking this instance to come forward.
  void launchAgain() {
    if (onReopen) onReopen();
  }
};

}  // namespace pictrove
