#include "App/Shell/ReturnPressesDefault.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace pictrove {

namespace {

// Controls for which Return means something of their own.
bool takesReturn(const QWidget* widget) {
  for (const char* kind : {"QLineEdit", "QTextEdit", "QPlainTextEdit", "QAbstractSpinBox", "QComboBox",
                           "QAbstractItemView", "QKeySequenceEdit"})
    if (widget->inherits(kind)) return true;
  return false;
}

bool pressable(const QPushButton* button) { return button != nullptr && button->isVisible() && button->isEnabled(); }

}  // namespace

QPushButton* ReturnPressesDefault::defaultButton(QWidget* window) {
  if (auto* box = qobject_cast<QMessageBox*>(window)) return pressable(box->defaultButton()) ? box->defaultButton() : nullptr;
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->isDefault() && button->window() == window && pressable(button)) return button;
  return nullptr;
}

bool ReturnPressesDefault::eventFilter(QObject* receiver, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat() ||
      (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  auto* widget = qobject_cast<QWidget*>(receiver);
  if (widget == nullptr) return false;
  QWidget* window = widget->window();
  QPushButton* button = defaultButton(window);
  if (button == nullptr) return false;
  // A button with the focus would press itself; anything else that keeps
  // Return gets it first, and a dialog presses its default itself with what
  // they pass on.
  if (!qobject_cast<QAbstractButton*>(widget) && (takesReturn(widget) || qobject_cast<QDialog*>(window) != nullptr))
    return false;
  button->click();
  return true;
}

}  // namespace pictrove
