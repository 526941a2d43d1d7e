/*
 * Owns the bar's state and panel and carries out what was chosen. show creates both and links them
 * through callbacks; close unlinks them before hiding and deletes them later. A chosen button
 * comes back to run, which either closes the bar and starts the action on the next turn of the
 * event loop, or steps the self-timer and leaves the bar open.
 */
#include "App/Capture/CaptureBarWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "App/Capture/CaptureBarPanel.h"
#include "App/Capture/CaptureBarState.h"
#include "App/History/HistoryService.h"
#include "App/Palette/ActionsInThisBuild.h"
#include "App/Palette/PaletteTarget.h"
#include "App/Shell/AppState.h"
#include "Core/Capture/SelfTimer.h"
#include "Platform/HotkeyBackend.h"

namespace pictrove {

namespace {

// The bar's buttons for the settings, less those whose feature this build
// lacks (element capture, recording without a recorder), numbered anew.
std::vector<CaptureBarButton> buttonsInThisBuild(const CapturePreferences& preferences) {
  std::vector<CaptureBarButton> out;
  for (CaptureBarButton button : CaptureBar::buttons(preferences)) {
    // An item that maps to no action stays in; run treats such a button as the self-timer.
    if (auto id = action(button.item); id && ActionsInThisBuild::missing(*id)) continue;
    // Digits close up over what was left out: with the second of four gone, the rest are 1, 2 and
    // 3.
    button.digit = int(out.size()) + 1;
    out.push_back(button);
  }
  return out;
}

}  // namespace

CaptureBarWindow::CaptureBarWindow(AppState& state, HistoryService& history, HotkeyBackend& hotkeyBackend,
                                   OwnWindows& windows, Hooks hooks)
    : appState_(state), history_(history), hotkeyBackend_(hotkeyBackend), windows_(windows), hooks_(std::move(hooks)) {}

CaptureBarWindow::~CaptureBarWindow() { close(); }

void CaptureBarWindow::toggle() {
  if (panel_) close();
  else show();
}

void CaptureBarWindow::show() {
  close();
  std::vector<CaptureBarButton> buttons = buttonsInThisBuild(appState_.preferences());
  if (buttons.empty()) return hooks_.beep();
  state_ = std::make_unique<CaptureBarState>(std::move(buttons), appState_.preferences().captureModes.selfTimer);
  // The panel keeps a reference to the state, so the state has to exist first.
  panel_ = std::make_unique<CaptureBarPanel>(*state_);
  panel_->onClose = [this] { close(); };
  state_->onRun = [this](const CaptureBarButton& button) { run(button); };

  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  // screenAt gives null when the pointer lies on no screen, and the primary screen can be missing
  // too, hence the fixed rectangle below.
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  QRect visible = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
  QSize size = panel_->size();
  // On a 1440-wide area at x 0, a 400-wide bar lands at x 520, 8 below the top.
  panel_->move(visible.x() + (visible.width() - size.width()) / 2, visible.y() + 8);
  panel_->present(windows_, hotkeyBackend_.lastPressTime());
}

void CaptureBarWindow::close() {
  if (!panel_) return;
  // Both members are emptied and the callbacks dropped before hide, so losing the focus while
  // hiding can't start a second close.
  std::unique_ptr<CaptureBarPanel> panel = std::move(panel_);
  std::unique_ptr<CaptureBarState> state = std::move(state_);
  panel->onClose = nullptr;
  panel->onResignKey = nullptr;
  state->onRun = nullptr;
  panel->hide();
  // Closing may come from inside the panel's own event: it goes later.
  panel.release()->deleteLater();
  // Posted after the panel's deletion, so the state outlives the panel that refers to it.
  state.release()->deleteLater();
}

void CaptureBarWindow::run(const CaptureBarButton& button) {
  if (std::optional<ActionID> id = action(button.item)) {
    // The bar is gone before any picker or countdown shows.
    close();
    ActionID chosen = *id;
    // The last capture is looked up when the timer fires, not at the press. With `this` as
    // context, nothing runs if the window object is gone by then.
    QTimer::singleShot(0, this, [this, chosen] {
      hooks_.runAction(chosen, PaletteTarget::of(history_.history().lastCapture()));
    });
    return;
  }
  CapturePreferences preferences = appState_.preferences();
  preferences.captureModes.selfTimer = SelfTimer::next(preferences.captureModes.selfTimer);
  // Read before the preferences are moved away in the next call.
  int seconds = preferences.captureModes.selfTimer;
  appState_.setPreferences(std::move(preferences));
  if (state_) state_->setTimer(seconds);
}

}  // namespace pictrove
