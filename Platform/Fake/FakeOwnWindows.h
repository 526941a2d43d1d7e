#pragma once
#include <algorithm>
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

  // The windows the desktop keeps and can set aside; those set aside now,
  // and the answer a set-aside waits for (setAsideDone(true or false)).
  std::vector<const QWindow*> keptAside;
  std::vector<QWindow*> aside;
  std::function<void(bool)> setAsideDone;
  bool setsAside(const QWindow& window) const override {
    return std::find(keptAside.begin(), keptAside.end(), &window) != keptAside.end();
  }
  void setAside(const std::vector<QWindow*>& windows, std::function<void(bool)> done) override {
    aside.insert(aside.end(), windows.begin(), windows.end());
    setAsideDone = [this, windows, done = std::move(done)](bool gone) {
      if (!gone) std::erase_if(aside, [&](QWindow* w) { return std::find(windows.begin(), windows.end(), w) != windows.end(); });
      done(gone);
    };
  }
  void bringBack(const std::vector<QWindow*>& windows) override {
    std::erase_if(aside, [&](QWindow* w) { return std::find(windows.begin(), windows.end(), w) != windows.end(); });
  }
};

}  // namespace pictrove
