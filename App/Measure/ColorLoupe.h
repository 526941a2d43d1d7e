#pragma once
// The picker's magnifier: a grid of the pixels around the picked one, the
// centre cell outlined. Clicks pass through it.
#include <optional>
#include <vector>

#include <QColor>
#include <QWidget>

namespace pictrove {

class ColorLoupe final : public QWidget {
 public:
  explicit ColorLoupe(QWidget* parent);

  // `cells` row after row, `side` × `side` of them; empty cells are black.
  // The grid fills `square`, which the loupe's frame surrounds by 4 points.
  void show(std::vector<std::optional<QColor>> cells, int side, const QRect& square);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<std::optional<QColor>> cells_;
  int side_ = 15;
};

}  // namespace pictrove
