#pragma once
// What the open capture bar shows: its buttons, fixed when it opens, the
// highlighted one and the self-timer's seconds. A write of the value already
// there tells nobody.
#include <cstdint>
#include <functional>
#include <vector>

#include <QObject>

#include "Core/Capture/CaptureBar.h"

namespace pictrove {

class CaptureBarState final : public QObject {
  Q_OBJECT

 public:
  CaptureBarState(std::vector<CaptureBarButton> buttons, int timer);

  const std::vector<CaptureBarButton>& buttons() const { return buttons_; }
  int selected() const { return selected_; }
  void setSelected(int index);
  int timer() const { return timer_; }
  void setTimer(int seconds);

  std::function<void(const CaptureBarButton&)> onRun;

  // A key press as its stored key code; false when the bar should close.
  bool handle(std::uint16_t keyCode, bool shift);
  // Highlights and runs a button; an index outside the buttons does nothing.
  void run(int index);

 Q_SIGNALS:
  void changed();

 private:
  std::vector<CaptureBarButton> buttons_;
  int selected_ = 0;
  int timer_ = 0;
};

}  // namespace pictrove
