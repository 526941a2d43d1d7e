/*
 * Takes a measurement from the preference check to the clipboard: claim the capture flow, freeze
 * the displays, run the overlay and copy the text it returns. Both tools share measure() and
 * differ in the mode and toast symbol they pass. The steps are chained through callbacks instead
 * of blocking, so what a later step needs travels in the lambdas. Once beginCapture() has
 * succeeded, both ways out of measure() call endCapture().
 */
#include "App/Measure/MeasureService.h"

#include <memory>

#include <QApplication>

#include "App/Capture/CaptureSurfaces.h"
#include "App/Measure/MeasureOverlay.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Shell/AppState.h"
#include "Imaging/PixelSampling.h"
#include "Platform/ClipboardWriter.h"
#include "Platform/ScreenBackend.h"
#include "Background/Background.h"

namespace pictrove {

using Frozen = std::vector<FrozenDisplay>;

MeasureService::MeasureService(AppState& state, ScreenBackend& screen, CaptureSurfaces& surfaces,
                               ClipboardWriter& clipboard, AgentToast& toast, Hooks hooks)
    : state_(state),
      screen_(screen),
      surfaces_(surfaces),
      clipboard_(clipboard),
      toast_(toast),
      hooks_(std::move(hooks)) {}

// Grabs each display on the main thread and builds its buffer on a worker,
// one display after another; `done` gets the stills, or nothing when a grab
// failed (already told).
void MeasureService::freeze(std::vector<DisplayInfo> displays, std::shared_ptr<Frozen> out,
                            std::function<void(std::optional<Frozen>)> done) {
  if (displays.empty()) {
    done(std::move(*out));
    return;
  }
  // Takes the first display and passes the rest on, so displays are grabbed in list order and
  // their stills collect in the shared `out`. Two displays mean two rounds, then a third call with
  // an empty list that hands over the result.
  DisplayInfo display = displays.front();
  displays.erase(displays.begin());
  GrabResult grab = screen_.grabDisplay(display, false);
  if (auto* error = std::get_if<CaptureError>(&grab)) {
    hooks_.present(*error);
    // One failed grab ends the whole freeze, and the stills already taken are not handed on.
    done(std::nullopt);
    return;
  }
  QImage image = std::get<GrabbedImage>(grab).image;
  Background::run(
      Background::pool(), this, [image] { return PixelSampling::buffer(image); },
      [this, image, display, displays = std::move(displays), out,
       done = std::move(done)](std::optional<PixelBuffer> pixels) mutable {
        // A display that can't be drawn into a buffer is left out.
        if (pixels) out->push_back(FrozenDisplay{display, image, std::move(*pixels), PixelSampling::colorSpace(image)});
        freeze(std::move(displays), out, std::move(done));
      });
}

void MeasureService::freezeForMeasuring(std::function<void(std::optional<std::vector<FrozenDisplay>>)> then) {
  // Our own cards and windows stay out of the stills.
  surfaces_.clearForGrab([this, then = std::move(then)]() mutable {
    freeze(screen_.displays(), std::make_shared<Frozen>(), std::move(then));
  });
}

void MeasureService::showPixelRuler() {
  if (!state_.preferences().measure.pixelRuler) {
    hooks_.showSettings();
    return;
  }
  measure([this] { return MeasureOverlay::Ruler{state_.preferences().measure.rulerCopyUnit}; },
          QStringLiteral("ruler"));
}

void MeasureService::pickColor(std::optional<ColorFormat> format) {
  if (!state_.preferences().measure.colorPicker) {
    hooks_.showSettings();
    return;
  }
  if (format) {
    // Stored before measuring starts, because the mode lambda below reads the format from the
    // state and not from the argument.
    CapturePreferences changed = state_.preferences();
    changed.measure.colorFormat = *format;
    state_.setPreferences(changed);
  }
  measure([this] { return MeasureOverlay::ColorPicker{state_.preferences().measure.colorFormat}; },
          QStringLiteral("eyedropper"));
}

void MeasureService::measure(std::function<MeasureOverlay::Mode()> mode, QString symbol) {
  if (!hooks_.beginCapture()) return;
  freezeForMeasuring([this, mode = std::move(mode), symbol](std::optional<std::vector<FrozenDisplay>> frozen) {
    // No value means a grab failed and was already reported. An empty list has had no notice yet,
    // hence the beep.
    if (!frozen || frozen->empty()) {
      if (frozen) QApplication::beep();
      hooks_.endCapture();
      return;
    }
    auto* overlay = new MeasureOverlay;
    overlay->placesWindows = hooks_.placesWindows();
    overlay->setParent(this);
    // Read at this point so that a preference changed while the displays were being frozen still
    // counts.
    const MeasureOverlay::Mode chosen = mode();
    // The overlay is ours and goes before we do.
    if (std::holds_alternative<MeasureOverlay::ColorPicker>(chosen))
      overlay->onFormatChange = [this](ColorFormat format) {
        // Starts from the preferences as they are at this moment, so other settings changed while
        // the overlay was up are not put back to old values.
        CapturePreferences changed = state_.preferences();
        changed.measure.colorFormat = format;
        state_.setPreferences(changed);
      };
    overlay->run(chosen, std::move(*frozen), screen_.primaryScreenRect(), screen_.pointerLocation(),
                 [this, overlay, symbol](std::optional<std::string> text) {
      // Deferred because the overlay itself calls this callback and has to exist until the call
      // returns.
      overlay->deleteLater();
      if (text) {
        clipboard_.copyText(*text);
        // Said once the desktop has taken it; a refused copy is said as such.
        const QString shown = QString::fromStdString(*text);
        // Holds the toast and not the service, so it is the toast that must still exist when the
        // desktop answers.
        clipboard_.whenPlaced([&toast = toast_, shown, symbol](bool held) {
          if (held) toast.show(tr("Copied %1").arg(shown), symbol, 3.5);
          else toast.show(tr("The desktop didn't take the copy of %1; try again.").arg(shown), symbol, 3.5);
        });
      }
      hooks_.endCapture();
    });
  });
}

}  // namespace pictrove
