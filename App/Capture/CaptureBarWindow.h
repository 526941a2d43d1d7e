#pragma once
// Opens and closes the one capture bar, centred near the top of the screen
// under the pointer, and carries out the button the person chose: a capture
// through the action runner once the bar is gone, or the next self-timer
// step with the bar left open.
#include <functional>
#include <memory>

#include <QObject>

namespace pictrove {

class AppState;
class CaptureBarPanel;
class CaptureBarState;
class HistoryService;
class HotkeyBackend;
class OwnWindows;
struct ActionID;
struct CaptureBarButton;
struct PaletteTarget;

class CaptureBarWindow final : public QObject {
 public:
  // What lies beyond the bar; each must be set.
  struct Hooks {
    // Tells that no button is on.
    std::function<void()> beep;
    // Runs the chosen action on its subject when it is enabled, else beeps.
    std::function<void(const ActionID&, const PaletteTarget&)> runAction;
  };

  // `state` holds the bar's settings and its timer; `history` the newest
  // capture, the actions' subject; `hotkeyBackend` the press that opened it.
  // `windows`: what the window system lets us do with our own windows.
  CaptureBarWindow(AppState& state, HistoryService& history, HotkeyBackend& hotkeyBackend, OwnWindows& windows,
                   Hooks hooks);
  ~CaptureBarWindow() override;

  // Closes the open bar, or opens one.
  void toggle();
  // Closes any open bar and opens a new one; with no button, a beep.
  void show();
  // Closing twice, or with no bar, does nothing.
  void close();

  CaptureBarPanel* panel() const { return panel_.get(); }
  CaptureBarState* state() const { return state_.get(); }

 private:
  void run(const CaptureBarButton& button);

  AppState& appState_;
  HistoryService& history_;
  HotkeyBackend& hotkeyBackend_;
  OwnWindows& windows_;
  Hooks hooks_;
  std::unique_ptr<CaptureBarState> state_;
  std::unique_ptr<CaptureBarPanel> panel_;
};

}  // namespace pictrove
