#pragma once
// The pixel ruler and the colour picker: every display frozen, the overlay
// run over the stills, and what the person ends with copied.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "App/Measure/FrozenDisplay.h"
#include "App/Measure/MeasureOverlay.h"
#include "Core/Capture/CaptureError.h"
#include "Core/Measure/ColorFormat.h"

namespace pictrove {

class AgentToast;
class AppState;
class CaptureSurfaces;
class ClipboardWriter;
class ScreenBackend;

class MeasureService final : public QObject {
  Q_OBJECT

 public:
  // The capture flow a measurement runs in, and the windows; each must be set.
  struct Hooks {
    // False when a capture is under way or the screen can't be read (said).
    std::function<bool()> beginCapture;
    std::function<void()> endCapture;
    std::function<void(const CaptureError&)> present;
    // The Settings window on its Capture tab, where both are switched on.
    std::function<void()> showSettings;
    // Whether the window system places our windows where we ask.
    std::function<bool()> placesWindows;
  };

  // The settings in `state` switch the tools on and keep the colour format;
  // stills come from `screen` with `surfaces` out of the way.
  MeasureService(AppState& state, ScreenBackend& screen, CaptureSurfaces& surfaces, ClipboardWriter& clipboard,
                 AgentToast& toast, Hooks hooks);

  void showPixelRuler();
  // `format` replaces the colour format of the settings first.
  void pickColor(std::optional<ColorFormat> format);

 private:
  // Freezes the displays and runs the overlay in `mode`, read once they are
  // frozen; what the person ends with is copied, told with `symbol`.
  void measure(std::function<MeasureOverlay::Mode()> mode, QString symbol);
  // Every display's still with its pixels, or nothing when a grab failed
  // (told already); empty when none could be frozen.
  void freezeForMeasuring(std::function<void(std::optional<std::vector<FrozenDisplay>>)> then);
  void freeze(std::vector<DisplayInfo> displays, std::shared_ptr<std::vector<FrozenDisplay>> out,
              std::function<void(std::optional<std::vector<FrozenDisplay>>)> done);

  AppState& state_;
  ScreenBackend& screen_;
  CaptureSurfaces& surfaces_;
  ClipboardWriter& clipboard_;
  AgentToast& toast_;
  Hooks hooks_;
};

}  // namespace pictrove
