// The pixel ruler and the colour picker: every display frozen, the overlay
// run over the stills, and what the person ends with copied.
#include <memory>

#include <QApplication>
#include <QPointer>

#include "App/Capture/CaptureSurfaces.h"
#include "App/Measure/MeasureOverlay.h"
#include "Platform/OwnWindows.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Shell/AppModel.h"
#include "Imaging/PixelSampling.h"
#include "Platform/ClipboardWriter.h"
#include "Platform/ScreenBackend.h"
#include "Background/Background.h"

namespace pictrove {

namespace {

using Frozen = std::vector<FrozenDisplay>;

// Grabs each display on the main thread and builds its buffer on a worker,
// one display after another; `done` gets the stills, or nothing when a grab
// failed (already told).
void freeze(AppModel& model, std::vector<DisplayInfo> displays, std::shared_ptr<Frozen> out,
            std::function<void(std::optional<Frozen>)> done) {
  // The recursion ends here. Each pass takes one display off the front, so with three displays the
  // fourth call finds the list empty and hands over the stills in display order.
  if (displays.empty()) {
    done(std::move(*out));
    return;
  }
  DisplayInfo display = displays.front();
  displays.erase(displays.begin());
  GrabResult grab = model.screen().grabDisplay(display, false);
  // A failed grab drops the stills gathered so far and stops the chain. The answer is nullopt and
  // not an empty list, so callers can tell an error already shown from a run that silently came to
  // nothing.
  if (auto* error = std::get_if<CaptureError>(&grab)) {
    model.present(*error);
    done(std::nullopt);
    return;
  }
  QImage image = std::get<GrabbedImage>(grab).image;
  AppModel* owner = &model;
  // The worker's lambda holds its own QImage, which keeps the pixels alive while they are
  // converted. The next grab starts only from the callback, so at most one display is in work at a
  // time and `out` grows in order.
  Background::run(
      Background::pool(), owner, [image] { return PixelSampling::buffer(image); },
      [owner, image, display, displays = std::move(displays), out,
       done = std::move(done)](std::optional<PixelBuffer> pixels) mutable {
        // A display that can't be drawn into a buffer is left out.
        if (pixels) out->push_back(FrozenDisplay{display, image, std::move(*pixels), PixelSampling::colorSpace(image)});
        freeze(*owner, std::move(displays), out, std::move(done));
      });
}

}  // namespace

void AppModel::freezeForMeasuring(std::function<void(std::optional<std::vector<FrozenDisplay>>)> then) {
  // Our own cards and windows stay out of the stills.
  services_.surfaces.clearForGrab([this, then = std::move(then)]() mutable {
    // The displays are listed only once the surfaces have called back, so the list dates from just
    // before the first grab.
    freeze(*this, services_.screen.displays(), std::make_shared<Frozen>(), std::move(then));
  });
}

void AppModel::showPixelRuler() {
  if (!preferences().measure.pixelRuler) {
    windows().showSettings(SettingsTab::capture);
    return;
  }
  // From here on each way out has to reach endCapture: a failed grab, an empty list, or the
  // overlay's callback. The returns above come before a capture has begun and must not call it.
  if (!beginCapture()) return;
  freezeForMeasuring([this](std::optional<std::vector<FrozenDisplay>> frozen) {
    if (!frozen || frozen->empty()) {
      // Beeps only for an empty list; for nullopt the error was already presented.
      if (frozen) QApplication::beep();
      endCapture();
      return;
    }
    auto* overlay = new MeasureOverlay;
    overlay->placesWindows = ownWindows().placesWindows();
    overlay->setParent(this);
    overlay->run(MeasureOverlay::Ruler{preferences().measure.rulerCopyUnit}, std::move(*frozen),
                 services_.screen.primaryScreenRect(), services_.screen.pointerLocation(),
                 [this, overlay](std::optional<std::string> text) {
      // This callback runs inside the overlay's own finish, often from its event filter, so
      // deleting it directly would pull the object from under running code. deleteLater waits
      // until control is back in the event loop.
      overlay->deleteLater();
      if (text) {
        services_.clipboard.copyText(*text);
        AgentToast::show(tr("Copied %1").arg(QString::fromStdString(*text)), QStringLiteral("ruler"), 3.5);
      }
      endCapture();
    });
  });
}

void AppModel::pickColor(std::optional<ColorFormat> format) {
  if (!preferences().measure.colorPicker) {
    windows().showSettings(SettingsTab::capture);
    return;
  }
  // A format passed in is stored before the capture begins, and the overlay later takes its
  // starting format from the preferences. It therefore stays chosen even if the person leaves with
  // Escape.
  if (format) {
    CapturePreferences changed = preferences();
    changed.measure.colorFormat = *format;
    setPreferences(changed);
  }
  if (!beginCapture()) return;
  freezeForMeasuring([this](std::optional<std::vector<FrozenDisplay>> frozen) {
    if (!frozen || frozen->empty()) {
      if (frozen) QApplication::beep();
      endCapture();
      return;
    }
    auto* overlay = new MeasureOverlay;
    overlay->placesWindows = ownWindows().placesWindows();
    overlay->setParent(this);
    QPointer<AppModel> self(this);
    overlay->onFormatChange = [self](ColorFormat chosen) {
      if (!self) return;
      // The settings are read afresh and only one field is changed, so whatever else changed
      // during the run is kept.
      CapturePreferences changed = self->preferences();
      changed.measure.colorFormat = chosen;
      self->setPreferences(changed);
    };
    overlay->run(MeasureOverlay::ColorPicker{preferences().measure.colorFormat}, std::move(*frozen),
                 services_.screen.primaryScreenRect(), services_.screen.pointerLocation(),
                 [this, overlay](std::optional<std::string> text) {
      overlay->deleteLater();
      // Without text, as after Escape, the clipboard is left as it was and no toast appears; the
      // capture still ends below.
      if (text) {
        services_.clipboard.copyText(*text);
        AgentToast::show(tr("Copied %1").arg(QString::fromStdString(*text)), QStringLiteral("eyedropper"), 3.5);
      }
      endCapture();
    });
  });
}

}  // namespace pictrove
