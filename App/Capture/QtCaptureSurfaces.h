#pragma once
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "App/Capture/CaptureSurfaces.h"

namespace pictrove {

class ScreenBackend;

// The pickers and the countdown as windows on the X11 screen.
class QtCaptureSurfaces final : public QObject, public CaptureSurfaces {
 public:
  // How long the screen takes to repaint what our windows covered.
  static constexpr int settleMilliseconds = 120;

  explicit QtCaptureSurfaces(ScreenBackend& screen) : screen_(screen) {}

  void pickArea(const std::vector<DisplayInfo>& displays, const Stills& frozen, AreaPurpose purpose,
                std::function<void(std::optional<AreaSelection>)> done) override;
  void pickWindow(const std::vector<DisplayInfo>& displays, const Stills& stills,
                  std::function<void(std::optional<WindowCandidate>)> done) override;
  void pickElement(const std::vector<DisplayInfo>& displays, const Stills& stills, bool accessibilityAllowed,
                   ElementReader& reader, std::function<void(std::optional<ElementPick>)> done) override;
  void askForElementAccessibility(bool canOpenSettings, std::function<void(bool)> done) override;
  void countdown(const std::vector<int>& ticks, std::function<void(bool)> done) override;
  void hideOwnWindows(std::function<void()> then) override;
  void showOwnWindows() override;
  void ownWindowClosed() override { justClosed_ = true; }

 private:
  ScreenBackend& screen_;
  std::vector<QPointer<QWidget>> hidden_;
  // A picker or badge of ours just left the screen.
  bool justClosed_ = false;
};

}  // namespace pictrove
