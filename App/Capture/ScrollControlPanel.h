#pragma once
// The floating controls of a scrolling capture: the stitched height, a hint,
// and Scroll for Me, Cancel and Done. Return, keypad Enter and Escape all
// mean Done; only the Cancel button discards. It owns no capture logic.
#include <functional>

#include "App/Capture/KeyPanel.h"

class QLabel;
class QPushButton;

namespace pictrove {

class ScrollControlState;

class ScrollControlPanel final : public KeyPanel {
 public:
  explicit ScrollControlPanel(ScrollControlState& state);

  // From the right: a margin of 16, Done, 10, Cancel, 10, Scroll for Me.
  static constexpr int buttonWidth = 80;
  static constexpr int scrollForYouWidth = 120;

  std::function<void()> onDone;
  std::function<void()> onCancel;
  std::function<void()> onScrollForYou;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();

  ScrollControlState& state_;
  QLabel* height_;
  QLabel* hint_;
  QPushButton* scrollForYou_;
};

}  // namespace pictrove
