/*
 * Gives the palette a frameless window and catches its keys through an event filter on the whole
 * application. A press in this window is matched to a PaletteKey and offered to onKey before the
 * search field gets it, while KeyFocus follows the window's activation and reports its loss
 * through onResignKey.
 */
#include "App/Palette/PalettePanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include "App/Shell/RoundedWindowShape.h"

namespace pictrove {

PalettePanel::PalettePanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), focus_(*this) {
  setObjectName(QStringLiteral("CommandPalette"));
  setWindowTitle(tr("Pictrove Command Palette"));
  setFixedSize(width, height);
  // CommandPalette owns the panel through a unique_ptr, so closing must not delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  focus_.onResign = [this] {
    // Looked up when the focus goes, so the owner may set it after construction.
    if (onResignKey) onResignKey();
  };
  qApp->installEventFilter(this);
}

PalettePanel::~PalettePanel() { qApp->removeEventFilter(this); }

std::optional<PaletteKey> PalettePanel::keyOf(const QKeyEvent& event) {
  // Caps lock and the keypad flag don't count, so the keypad's keys match.
  Qt::KeyboardModifiers held =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  // Tested before bare keys, as it is the one key that needs a modifier.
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
  // A press also passes here on its way to the QWindow; that is no QWidget, so it is let through
  // and not handled twice.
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

void PalettePanel::present(OwnWindows& windows, std::uint32_t time) { focus_.present(windows, time); }

void PalettePanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // KeyFocus learns of gaining and losing the focus from here alone.
  if (event->type() == QEvent::ActivationChange) focus_.activationChanged();
}

void PalettePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The shape is cut for one size, so each resize needs a new one.
  RoundedWindowShape::apply(*this, radius);
}

}  // namespace pictrove
