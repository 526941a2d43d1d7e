#pragma once
// The trim window's strip: the session's pictures side by side, the parts
// left out shaded, the kept range framed, the playhead, and a handle at
// each end. Dragging a handle moves that end; a click elsewhere shows the
// picture there, within the range, paused.
#include <QWidget>

namespace pictrove {

class TrimSession;

class Filmstrip final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int handleWidth = 12;
  static constexpr int stripHeight = 60;

  Filmstrip(TrimSession& session, QWidget* parent = nullptr);

  // The handles' left edges, in the strip's own coordinates.
  double startX() const;
  double endX() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  enum class Dragging { none, start, end, tap };
  void drag(double pointerX);

  TrimSession& session_;
  Dragging dragging_ = Dragging::none;
};

}  // namespace pictrove
