#pragma once
#include <optional>

#include <QColor>
#include <QWidget>

namespace pictrove {

// A thin frame around what is being recorded, in the window system's screen
// coordinates. Clicks pass through it. Without a compositor nothing is
// see-through, so the window is cut to the frame itself.
class RecordingBorderWindow final : public QWidget {
 public:
  static constexpr int width = 2;
  RecordingBorderWindow(const QRect& frame, QColor color);
  // When it was first drawn, on the clock the recording's pictures are timed by.
  std::optional<double> firstPainted() const { return firstPainted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  std::optional<double> firstPainted_;
};

}  // namespace pictrove
