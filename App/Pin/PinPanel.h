#pragma once
// One pinned capture: a frameless window above every other, on every
// desktop, that keeps the image's shape when resized.
#include <functional>

#include <QImage>
#include <QSize>
#include <QWidget>

class QMenu;
class QToolButton;

namespace pictrove {

class PinPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double opacityChoices[] = {1.0, 0.8, 0.6, 0.4};

  PinPanel(const QImage& image, double scale, const QString& title);

  // Runs once, when the pin closes.
  std::function<void()> onClose;
  // Runs each time it shows: where the window system can, it is then put
  // on every workspace.
  std::function<void()> onShown;

  const QImage& image() const { return image_; }
  QSize naturalSize() const { return naturalSize_; }
  // The smallest size a resize leaves it, shape kept.
  static QSize minimum(QSize natural);

  // At most the natural size, at most 90 % of the visible area around
  // `centre` (the pin's own centre when none), kept inside that area.
  void zoomToFit(std::optional<QPoint> centre = std::nullopt);
  void copyImage();
  QMenu* optionsMenu();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool inResizeCorner(QPoint at) const;

  QImage image_;
  QSize naturalSize_;
  QToolButton* closeButton_;
  QToolButton* menuButton_;
  // While the bottom-right corner is dragged: where it started and the size then.
  std::optional<QPoint> resizeFrom_;
  QSize resizeStart_;
};

}  // namespace pictrove
