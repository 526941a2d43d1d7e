#pragma once
// The capture bar's window: one button per capture kind and the self-timer,
// then a close button. Every key goes to the state; a key it doesn't keep,
// or losing the focus, closes the bar.
#include <functional>
#include <vector>

#include <QAbstractButton>

#include "App/Capture/KeyPanel.h"

class QKeyEvent;

namespace pictrove {

class CaptureBarState;
struct CaptureBarButton;

// One button: its symbol over its title, the digit in the top-left corner,
// a highlight while selected.
class CaptureBarButtonView final : public QAbstractButton {
 public:
  CaptureBarButtonView(const CaptureBarButton& button, QWidget* parent);
  void setSelected(bool selected);
  QSize sizeHint() const override { return {70, 44}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int digit_;
  QString symbol_;
  bool selected_ = false;
};

class CaptureBarPanel final : public KeyPanel {
 public:
  explicit CaptureBarPanel(CaptureBarState& state);

  std::function<void()> onClose;

  // The stored key code of a press: digits by their place on the keyboard,
  // the other keys by what they are; none for keys the bar has no use for.
  static std::optional<std::uint16_t> keyCodeOf(const QKeyEvent& event);
  // "Timer Off", or the item's title.
  QString title(const CaptureBarButton& button) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Tab and Shift-Tab move the highlight, not the focus.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  void refresh();
  void close();

  CaptureBarState& state_;
  std::vector<CaptureBarButtonView*> views_;
};

}  // namespace pictrove
