/*
 * Keeps the bar's highlight and timer, and turns key codes into changes of them.
 * CaptureBar::command decides what a key means; clicks skip it and call run directly. Each real
 * change emits changed, which redraws the panel.
 */
#include "App/Capture/CaptureBarState.h"

namespace pictrove {

CaptureBarState::CaptureBarState(std::vector<CaptureBarButton> buttons, int timer)
    : buttons_(std::move(buttons)), timer_(timer) {}

void CaptureBarState::setSelected(int index) {
  if (selected_ == index) return;
  selected_ = index;
  Q_EMIT changed();
}

void CaptureBarState::setTimer(int seconds) {
  if (timer_ == seconds) return;
  timer_ = seconds;
  Q_EMIT changed();
}

bool CaptureBarState::handle(std::uint16_t keyCode, bool shift) {
  CaptureBarCommand command = CaptureBar::command(keyCode, shift, selected_, int(buttons_.size()));
  switch (command.kind) {
    case CaptureBarCommand::Kind::select: setSelected(command.index); return true;
    case CaptureBarCommand::Kind::run: run(command.index); return true;
    case CaptureBarCommand::Kind::close: return false;
    // An ignored key still counts as handled, otherwise the panel would close the bar.
    case CaptureBarCommand::Kind::ignore: return true;
  }
  return true;
}

void CaptureBarState::run(int index) {
  if (index < 0 || index >= int(buttons_.size())) return;
  // Highlighted before onRun, which may close the bar.
  setSelected(index);
  // The button is copied: running it may close the bar and this state with it.
  CaptureBarButton button = buttons_[std::size_t(index)];
  if (onRun) onRun(button);
}

}  // namespace pictrove
