#include "App/Shell/QtAlerts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include "App/Shell/StatusWindow.h"

namespace pictrove {

namespace {

// A window an alert can stand on: an ordinary one of ours, on screen.
bool standsOn(const QWidget* window) {
  if (window == nullptr || !window->isVisible() || !window->isWindow()) return false;
  const Qt::WindowType type = window->windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen &&
         !window->windowFlags().testFlag(Qt::WindowTransparentForInput) && qobject_cast<const QMessageBox*>(window) == nullptr;
}

QWidget* widgetOf(const QWindow* window) {
  if (window == nullptr) return nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->windowHandle() == window) return widget;
  return nullptr;
}

}  // namespace

QtAlerts::QtAlerts() {
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
    if (window != nullptr && standsOn(widgetOf(window))) lastActive_ = window;
  });
}

// Left to the application's end, an alert still on screen would have its
// window destroyed without being hidden first, which Qt's Wayland plugin (6.4)
// can't do for a window holding the keyboard: it frees the frame it draws
// around the window, then repaints it as the window loses the keyboard.
QtAlerts::~QtAlerts() {
  for (const QPointer<QMessageBox>& box : up_) delete box.data();
}

QWidget* QtAlerts::parentForAlert() const {
  if (QWidget* active = QApplication::activeWindow(); standsOn(active)) return active;
  if (QWidget* last = widgetOf(lastActive_); standsOn(last)) return last;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<StatusWindow*>(widget) != nullptr && standsOn(widget)) return widget;
  return nullptr;
}

void QtAlerts::present(QMessageBox* box) {
  std::erase_if(up_, [](const QPointer<QMessageBox>& up) { return up.isNull(); });
  up_.push_back(box);
  if (QWidget* parent = parentForAlert()) {
    // Still a window of its own, now transient for that one.
    box->setParent(parent, box->windowFlags());
  }
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  box->raise();
  box->activateWindow();
}

void QtAlerts::show(const std::string& message, const std::string& informativeText) {
  const QString text = QString::fromStdString(message), informative = QString::fromStdString(informativeText);
  std::erase_if(shown_, [](const QPointer<QMessageBox>& box) { return box.isNull() || !box->isVisible(); });
  for (const QPointer<QMessageBox>& box : shown_)
    if (box->text() == text && box->informativeText() == informative) {
      box->raise();
      box->activateWindow();
      return;
    }
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Pictrove"), text, QMessageBox::Ok);
  box->setInformativeText(informative);
  shown_.push_back(box);
  present(box);
}

void QtAlerts::offer(const std::string& message, const std::string& informativeText, const std::string& actionTitle,
                     std::function<void()> action) {
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Pictrove"), QString::fromStdString(message));
  box->setInformativeText(QString::fromStdString(informativeText));
  QPushButton* act = box->addButton(QString::fromStdString(actionTitle), QMessageBox::AcceptRole);
  box->addButton(QMessageBox::Cancel);
  box->setDefaultButton(act);
  QObject::connect(box, &QMessageBox::buttonClicked, box, [box, act, action = std::move(action)](QAbstractButton* b) {
    if (b == act && action) action();
  });
  present(box);
}

}  // namespace pictrove
