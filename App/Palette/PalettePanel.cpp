#include "App/Palette/PalettePanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include "App/Shell/RoundedWindowShape.h"
#include "Platform/OwnWindows.h"

namespace pictrove {

namespace {
constexpr int activationRetryMilliseconds = 25;
constexpr int activationAttempts = 40;
}  // namespace

PalettePanel::PalettePanel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("CommandPalette"));
  setWindowTitle(tr("Pictrove Command Palette"));
  setFixedSize(width, height);
  setAttribute(Qt::WA_DeleteOnClose, false);
  activation_.setInterval(activationRetryMilliseconds);
  activation_.setSingleShot(true);
  connect(&activation_, &QTimer::timeout, this, [this] { activate(); });
  qApp->installEventFilter(this);
}

PalettePanel::~PalettePanel() { qApp->removeEventFilter(this); }

std::optional<PaletteKey> PalettePanel::keyOf(const QKeyEvent& event) {
  // Caps lock and the keypad flag don't count, so the keypad's keys match.
  Qt::KeyboardModifiers held =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (event.key() == Qt::Key_K && held == Qt::ControlModifier) return PaletteKey::toggle;
  if (held != Qt::NoModifier) return std::nullopt;
  switch (event.key()) {
    case Qt::Key_Up: return PaletteKey::up;
    case Qt::Key_Down: return PaletteKey::down;
    case Qt::Key_Return:
    case Qt::Key_Enter: return PaletteKey::run;
    case Qt::Key_Escape: return PaletteKey::escape;
    default: return std::nullopt;
  }
}

bool PalettePanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return false;
  auto* press = static_cast<QKeyEvent*>(event);
  std::optional<PaletteKey> key = keyOf(*press);
  if (!key || !onKey) return false;
  // Claim the key from shortcuts, then act on the press itself.
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  return onKey(*key);
}

void PalettePanel::present(OwnWindows& windows, std::uint32_t time) {
  windows_ = &windows;
  time_ = time;
  show();
  raise();
  activateWindow();
  attempts_ = 0;
  activate();
}

void PalettePanel::activate() {
  if (isActiveWindow() || !isVisible()) return;
  if (windows_ != nullptr && windowHandle() != nullptr) windows_->activate(*windowHandle(), time_);
  if (++attempts_ < activationAttempts) activation_.start();
}

void PalettePanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    hadFocus_ = true;
    activation_.stop();
  } else if (hadFocus_ && onResignKey) {
    onResignKey();
  }
}

void PalettePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RoundedWindowShape::apply(*this, radius);
}

}  // namespace pictrove
