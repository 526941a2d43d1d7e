#pragma once
#include <QFont>
#include <QSize>
#include <QWidget>

namespace pictrove {

// A small rounded badge with one line of text. Clicks pass through it.
class GlassPill final : public QWidget {
 public:
  GlassPill(QSize padding, QWidget* parent);

  // Sizes the pill to the text (rounded up) plus twice the padding, puts its
  // top-left corner at `origin` and shows it.
  void show(const QString& text, const QFont& font, QPoint origin);
  // The size `show` would give it.
  QSize sizeFor(const QString& text, const QFont& font) const;
  const QString& text() const { return text_; }
  // An opaque plate, for a value that must read over any pixels.
  void setOpaque(bool opaque) { opaque_ = opaque; }
  bool isOpaque() const { return opaque_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QSize padding_;
  QString text_;
  QFont font_;
  bool opaque_ = false;
};

}  // namespace pictrove
