#pragma once
#include <functional>
#include <vector>

#include "Platform/OwnWindows.h"

namespace pictrove {

// Our windows on a display server that answers when the test says so.
class FakeOwnWindows final : public OwnWindows {
 public:
  bool answers = true;   // whether the server can be asked at all
  bool redraws = false;  // what redrawsWhenExposed answers
  // Asked and not answered yet: answer() runs them.
  std::vector<std::function<void()>> unanswered;

  bool activate(QWindow&, std::uint32_t) override { return true; }
  void showOnAllDesktops(QWindow&) override {}
  bool placesWindows() const override { return true; }
  bool redrawsWhenExposed() const override { return redraws; }
  bool whenServerCaughtUp(const std::function<void()>& then) override {
    if (!answers) return false;
    unanswered.push_back(then);
    return true;
  }
  void answer() {
    std::vector<std::function<void()>> now;
    now.swap(unanswered);
    for (auto& then : now) then();
  }
};

}  // namespace pictrove
