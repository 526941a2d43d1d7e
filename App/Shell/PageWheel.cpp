#include "App/Shell/PageWheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace pictrove {

namespace {

bool takesTheWheel(const QWidget& w) {
  if (qobject_cast<const QScrollBar*>(&w)) return false;
  return qobject_cast<const QComboBox*>(&w) || qobject_cast<const QAbstractSpinBox*>(&w) ||
         qobject_cast<const QAbstractSlider*>(&w);
}

bool inScrollingPage(const QWidget& w) {
  for (const QWidget* p = w.parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget())
    if (qobject_cast<const QAbstractScrollArea*>(p)) return true;
  return false;
}

}  // namespace

PageWheel::PageWheel(QWidget& window) : QObject(&window), window_(&window) {
  // Application-wide, so that rows a page adds later are covered as well.
  qApp->installEventFilter(this);
}

void PageWheel::guard(QWidget& window) { new PageWheel(window); }

bool PageWheel::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Wheel && type != QEvent::Polish && type != QEvent::Show) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (w == nullptr || window_ == nullptr || w->window() != window_ || !takesTheWheel(*w) || !inScrollingPage(*w))
    return false;
  if (type != QEvent::Wheel) {
    // The wheel alone no longer gives it the focus. A control polished
    // before its page was in the window is caught when it first shows there.
    if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
    return false;
  }
  if (w->hasFocus()) return false;
  // Unaccepted, the wheel goes on to the page around it.
  event->ignore();
  return true;
}

}  // namespace pictrove
