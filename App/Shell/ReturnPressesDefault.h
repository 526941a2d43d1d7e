#pragma once
// Return and Enter press a window's default button (the welcome's first
// action, an alert's default), whichever control has the focus, as Space
// presses the focused one. Some desktops' styles have Return press the
// focused button instead, so that a focused "Later" would answer the welcome.
// Controls that take Return for themselves (text fields, lists) keep it; what
// they pass on presses the default.
#include <QObject>

class QPushButton;
class QWidget;

namespace pictrove {

class ReturnPressesDefault final : public QObject {
  Q_OBJECT

 public:
  // Watches every key press of the application it is installed on.
  explicit ReturnPressesDefault(QObject* parent = nullptr) : QObject(parent) {}

  // The button Return presses in `window`, if it shows one.
  static QPushButton* defaultButton(QWidget* window);

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;
};

}  // namespace pictrove
