#pragma once
#include <QImage>
#include <QWidget>

namespace pictrove {

// A loupe: the pixels around the pointer enlarged, the centre one outlined.
// Clicks pass through it.
class GlassMagnifier final : public QWidget {
 public:
  explicit GlassMagnifier(QWidget* parent);

  // Occupies `lens` grown by 4 points on every side and shows `image` with
  // `cells` pixels across.
  void show(const QImage& image, int cells, const QRect& lens);
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage image_;
  int cells_ = 15;
};

}  // namespace pictrove
