#pragma once
#include <chrono>
#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "App/Capture/CaptureSurfaces.h"
#include "Platform/Linux/Windows/QtOwnWindows.h"
#include "Platform/OwnWindows.h"

namespace pictrove {

class ScreenBackend;

// The pickers and the countdown as windows on the desktop. While our
// windows are hidden, a card, toast or panel that comes up (a window that
// takes no focus) stays off the screen until they come back; windows the
// person opens (the editor, the settings, menus) show as usual.
class QtCaptureSurfaces final : public QObject, public CaptureSurfaces {
 public:
  // How long the screen takes to repaint what our windows covered.
  static constexpr int settleMilliseconds = 120;

  explicit QtCaptureSurfaces(ScreenBackend& screen);
  QtCaptureSurfaces(ScreenBackend& screen, OwnWindows& windows);

  void pickArea(const std::vector<DisplayInfo>& displays, const Stills& frozen, AreaPurpose purpose,
                std::function<void(std::optional<AreaSelection>)> done) override;
  void pickWindow(const std::vector<DisplayInfo>& displays, const Stills& stills,
                  std::function<void(std::optional<WindowCandidate>)> done) override;
  void pickElement(const std::vector<DisplayInfo>& displays, const Stills& stills, bool accessibilityAllowed,
                   ElementReader& reader, std::function<void(std::optional<ElementPick>)> done) override;
  void askForElementAccessibility(bool canOpenSettings, std::function<void(bool)> done) override;
  void countdown(const std::vector<int>& ticks, std::function<void(bool)> done) override;
  bool waitsForThePerson() const override { return open_ > 0; }
  void hideOwnWindows(std::function<void()> then) override;
  void clearForGrab(std::function<void()> then) override;
  void clearAroundOwnWindows(std::function<bool()> around, std::function<void()> then) override;
  void showOwnWindows() override;
  void ownWindowClosed() override { justClosed_ = true; }
  void keepWindowContents(bool forCleanCapture) override;

  // Whether a recording runs: what was hidden for it stays hidden when a
  // capture taken meanwhile ends, until the recording's own end shows it.
  std::function<bool()> recording;
  // Takes our notices' banners off the screen; whether one may have been up.
  std::function<bool()> quietBanners;
  // How long the desktop takes to put a banner away.
  static constexpr int bannerGoesMilliseconds = 400;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Clock = std::chrono::steady_clock;
  // Hides our windows (sets aside those the desktop can), then runs `then`
  // once a grab can't see them; for a still (`forStill`) the screen
  // backend's way of knowing when that is.
  void hide(bool forStill, std::function<void()> then);
  // The windows not set aside.
  void hideOthers(bool forStill, std::function<void()> then);
  bool isAside(QWidget* widget) const;
  // Asks the screen to keep the windows' contents while the clean-capture
  // settings need them, a capture hides our windows, or a window of ours
  // that a capture would hide is up: the server then paints what a window
  // that the window manager never sees covered by itself as soon as it
  // goes, and a grab can read what any of ours covers without hiding it, so
  // that a capture need not wait for other programs to redraw.
  void updateKeptContents();
  // Whether a grab should leave our windows out with them on screen: hiding
  // them would mean waiting for other programs or a compositing manager to
  // paint what they covered, and none of ours that every capture shows is up.
  bool grabsAroundOwnWindows();

  ScreenBackend& screen_;
  QtOwnWindows qtWindows_;
  OwnWindows& windows_;
  struct Hidden {
    QPointer<QWidget> widget;
    bool duringRecording = false;  // hidden for a capture taken while recording
  };
  std::vector<Hidden> hidden_;
  // Out of sight for a capture, still mapped (OwnWindows::setAside).
  std::vector<Hidden> aside_;
  // Came up while hidden: shown but kept off the screen.
  std::vector<QPointer<QWidget>> heldBack_;
  bool hiding_ = false;
  bool forCleanCapture_ = false;
  // A picker or badge of ours just left the screen.
  bool justClosed_ = false;
  int open_ = 0;  // pickers and countdowns on screen
  // When a window of ours last came, went or was exposed.
  Clock::time_point lastChange_;
  // Windows of ours that went by themselves, not hidden for a capture, in
  // the last `closedRecently`: where each was, in device pixels, and whether
  // the window manager had it (then others may have to draw anew).
  struct Gone {
    Rect frame;
    bool managed = false;
    Clock::time_point at;
  };
  std::vector<Gone> gone_;
  static constexpr std::chrono::seconds closedRecently{2};
};

}  // namespace pictrove
