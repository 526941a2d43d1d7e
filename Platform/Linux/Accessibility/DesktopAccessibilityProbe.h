#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "Platform/AccessibilityProbe.h"

namespace pictrove {

// X11 with the AT-SPI bus asked on the session bus, without waiting: asked
// when made and whenever asked again, the answer kept. The bus's launcher
// may take its time to start, or never answer.
class DesktopAccessibilityProbe final : public AccessibilityProbe {
 public:
  DesktopAccessibilityProbe();

  bool canPostEvents() const override { return true; }
  bool elementsAnswer() const override;
  void askAgain(std::function<void()> heard) override;

  // How long the bus has to answer.
  static constexpr int patienceMilliseconds = 500;

  struct Heard {
    bool answers = false;
    bool asking = false;
    std::vector<std::function<void()>> waiting;
  };

 private:
  std::shared_ptr<Heard> heard_ = std::make_shared<Heard>();
};

}  // namespace pictrove
