#pragma once
#include <functional>
#include <vector>

#include "Platform/PointerInput.h"

namespace pictrove {

// Records what was posted; `onScroll` lets a test move its page.
class FakePointerInput final : public PointerInput {
 public:
  bool allowed = true;
  std::vector<int> scrolls;
  std::vector<Point> warps;
  std::function<void(int notches)> onScroll;

  bool canPost() override { return allowed; }
  bool scrollDown(int notches) override {
    if (!allowed) return false;
    scrolls.push_back(notches);
    if (onScroll) onScroll(notches);
    return true;
  }
  void warp(Point screenPoint) override { warps.push_back(screenPoint); }
};

}  // namespace pictrove
