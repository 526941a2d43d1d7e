#include "App/Capture/GrabbedShortcuts.h"

#include <algorithm>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include "App/Capture/HotkeyCenter.h"
#include "App/Shell/KeyboardGrab.h"
#include "App/Settings/RecordedKey.h"
#include "App/Shell/AppState.h"

namespace pictrove {

GrabbedShortcuts::GrabbedShortcuts(AppState& state, HotkeyCenter& hotkeys, HotkeyBackend& backend,
                                   std::function<void(HotkeyAction)> perform)
    : state_(state), hotkeys_(hotkeys), backend_(backend), perform_(std::move(perform)) {}

void GrabbedShortcuts::install() { QCoreApplication::instance()->installEventFilter(this); }

bool GrabbedShortcuts::eventFilter(QObject* watched, QEvent* event) {
  // Seen once, as it reaches a window, and only while a grab of ours holds
  // the keyboard (the press goes to whichever of our windows has the focus).
  if (event->type() != QEvent::KeyPress || !watched->isWindowType() || hotkeys_.isSuspended()) return false;
  const QWindowList windows = QGuiApplication::allWindows();
  if (std::none_of(windows.begin(), windows.end(), [](const QWindow* w) { return KeyboardGrab::holds(*w); }))
    return false;
  const auto& press = static_cast<const QKeyEvent&>(*event);
  const std::optional<std::uint32_t> code = RecordedKey::keyCode(press, backend_);
  if (!code) return false;
  const Hotkey pressed{*code, RecordedKey::modifiers(press.modifiers())};
  const std::map<HotkeyAction, Hotkey> bound = state_.preferences().registeredHotkeys();
  // History's and the capture bar's act at once; a capture's can't start
  // while the person picks, and is said not to have (a recording's
  // countdown is cancelled by its key).
  for (const auto& [action, hotkey] : bound) {
    if (!(hotkey == pressed)) continue;
    perform_(action);
    return true;
  }
  return false;
}

}  // namespace pictrove
