#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <QTimer>
#include <QWidget>

namespace pictrove {

class HotkeyCenter;

// The box in the middle of what is about to be recorded that counts the
// last seconds down. Escape cancels it: only that key is taken from the
// other programs while it runs, every other key reaches them as usual.
class CountdownWindow final : public QWidget {
 public:
  static constexpr int boxWidth = 150;
  static constexpr int boxHeight = 170;

  // Centred on `target`, in the window system's screen coordinates.
  CountdownWindow(const QRect& target, HotkeyCenter& hotkeys);
  ~CountdownWindow() override;

  // Where Escape can't be taken from the other programs (a Wayland desktop),
  // the box takes the keyboard so that Escape reaches it; the desktop then
  // shows it in front, as it does the window it gives the keyboard to.
  bool takesKeyboard = false;

  // Shows the numbers one a second and answers true when they ran out,
  // false when cancelled; the window is off the screen when it answers.
  void run(std::vector<std::int64_t> ticks, std::function<void(bool ranOut)> done);
  // Takes the box off the screen; the run answers false at the end of the
  // current second.
  void cancel();
  bool cancelled() const { return cancelled_; }
  std::int64_t value() const { return value_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void step();
  void finish(bool ranOut);

  HotkeyCenter& hotkeys_;
  std::vector<std::int64_t> ticks_;
  std::size_t next_ = 0;
  std::int64_t value_ = 0;
  bool cancelled_ = false;
  std::function<void(bool)> done_;
  QTimer second_;
};

}  // namespace pictrove
