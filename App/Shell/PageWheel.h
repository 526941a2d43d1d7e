#pragma once
// The wheel over a closed pop-up, a spin box or a slider that lies in a
// scrolling page scrolls the page: such a control takes the wheel only once
// the person has given it the keyboard focus (a click or Tab), so scrolling
// down a page never changes a setting on the way.
#include <QObject>
#include <QPointer>

class QWidget;

namespace pictrove {

class PageWheel final : public QObject {
  Q_OBJECT

 public:
  // Watches the controls of `window`, those it gains later too, for as long as it lives.
  static void guard(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit PageWheel(QWidget& window);

  QPointer<QWidget> window_;
};

}  // namespace pictrove
