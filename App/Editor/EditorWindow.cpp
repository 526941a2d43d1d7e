/*
 * Catches Ctrl key presses through an application-wide event filter, turns them into an
 * `EditorCommand` and hands that to `onCommand`. The path runs from `eventFilter` to
 * `performKeyEquivalent`, which gets the key from `keyText` and lets `isTextAction` keep the
 * editing keys for the in-place field before `keyCommand` picks the command. Closing and resizing
 * are passed on through callbacks, and an empty one is skipped.
 */
#include "App/Editor/EditorWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

namespace pictrove {

namespace {

// The key as typed without modifiers, lower-cased; empty for keys without one.
QString keyText(const QKeyEvent& event) {
  int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return QChar('a' + (key - Qt::Key_A));
  if (key >= 0x20 && key < 0x7F) return QChar(key);
  return {};
}

}  // namespace

EditorWindow::EditorWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  // The window's owner deletes it; closing only hides it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  qApp->installEventFilter(this);
}

EditorWindow::~EditorWindow() { qApp->removeEventFilter(this); }

std::optional<EditorCommand> EditorWindow::keyCommand(const QString& key, bool shift) {
  if (key == QLatin1String("z")) return shift ? EditorCommand::redo : EditorCommand::undo;
  if (key == QLatin1String("s")) return shift ? EditorCommand::saveAs : EditorCommand::save;
  // Tested before the Shift check below, since many layouts type + as Shift with =.
  if (key == QLatin1String("=") || key == QLatin1String("+")) return EditorCommand::zoomIn;
  if (key == QLatin1String("-")) return EditorCommand::zoomOut;
  if (shift) return std::nullopt;
  if (key == QLatin1String("c")) return EditorCommand::copyAndClose;
  if (key == QLatin1String("w")) return EditorCommand::close;
  if (key == QLatin1String("0")) return EditorCommand::zoomToFit;
  if (key == QLatin1String("k")) return EditorCommand::commandPalette;
  return std::nullopt;
}

// With the field focused, Ctrl+C copies its text instead of running `copyAndClose`, while Ctrl+S
// still saves.
bool EditorWindow::isTextAction(const QString& key, bool shift) {
  if (shift) return key == QLatin1String("z");
  return key == QLatin1String("c") || key == QLatin1String("v") || key == QLatin1String("x") ||
         key == QLatin1String("a") || key == QLatin1String("z");
}

bool EditorWindow::performKeyEquivalent(const QKeyEvent& event) {
  Qt::KeyboardModifiers modifiers = event.modifiers();
  // AltGr arrives as Ctrl+Alt on Windows, so refusing Alt leaves the characters it types alone.
  if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier))) return false;
  QString key = keyText(event);
  if (key.isEmpty()) return false;
  bool shift = modifiers & Qt::ShiftModifier;
  // The field does its own copy, paste, cut, select all, undo and redo.
  if (isTextField && isTextField(QApplication::focusWidget()) && isTextAction(key, shift)) return false;
  auto command = keyCommand(key, shift);
  if (!command || !onCommand) return false;
  return onCommand(*command);
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  // A press inside this window, before the widget it is meant for sees it.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  QWidget* focus = QApplication::focusWidget();
  // A key press a widget ignores climbs to its parents and passes this filter again; acting only
  // at the focus widget avoids handling it there twice.
  if (focus && widget != focus) return false;
  return performKeyEquivalent(*static_cast<QKeyEvent*>(event));
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  if (shouldClose && !shouldClose()) {
    event->ignore();
    return;
  }
  event->accept();
  if (willClose) willClose();
}

void EditorWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (didResize) didResize();
}

}  // namespace pictrove
