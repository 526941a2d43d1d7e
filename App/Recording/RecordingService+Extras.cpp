// Clicks, keys and the camera bubble switched on and off for recordings.
#include <QCoreApplication>

#include "App/Recording/RecordingController.h"
#include "App/SendToAgent/AgentToast.h"
#include "Platform/CameraFeed.h"
#include "Platform/CameraList.h"
#include "App/Recording/RecordingService.h"
#include "Core/Recording/CameraPermission.h"
#include "Platform/AccessibilityProbe.h"

namespace pictrove {

namespace {

constexpr double toastSeconds = 3.5;

// The context has to match the one in the QT_TRANSLATE_NOOP marks below; with another, the lookup
// finds no translation and gives the English source back.
QString text(const char* source) { return QCoreApplication::translate("RecordingExtras", source); }

}  // namespace

// Turning off applies at once and calls `then` before returning; turning on first lists the
// cameras on their lane, so `then` comes later. Callers have to cope with both.
void RecordingService::setCamera(bool on, std::function<void(CameraAuthorization)> then) {
  // Calls off a lookup left from an earlier switch: after a quick on and off, its late answer
  // would otherwise turn the camera on again.
  cameraAsk_.cancel();
  auto apply = [this](bool enabled) {
    // Read when the change is applied, not when it was asked for, so that settings changed during
    // the lookup aren't overwritten with old values.
    CapturePreferences next = preferences();
    next.recording.camera.enabled = enabled;
    setPreferences(std::move(next));
  };
  if (!on) {
    apply(false);
    if (then) then(CameraAuthorization::authorized);
    return;
  }
  cameraAsk_ = Background::run(
      Background::lane(camerasLane), this, [list = services_.cameras] { return list->cameras(); },
      [apply, then = std::move(then)](const Cameras& found) {
        // The answer rests on the list alone: no camera gives `restricted`, one or more give
        // `authorized`.
        const CameraAuthorization authorization =
            found.empty() ? CameraAuthorization::restricted : CameraAuthorization::authorized;
        // No camera to show: it isn't turned on, so no recording waits for one.
        if (CameraPermission::whenTurnedOn(authorization) != CameraPermission::TurnOnStep::explainDenied)
          apply(true);
        if (then) then(authorization);
      });
}

// Only looks, changing no setting. The run isn't held in `cameraAsk_`, so a call to `setCamera`
// doesn't cancel it, and the caller's `owner` guards the answer.
void RecordingService::askCameras(Background::Guard owner, std::function<void(Cameras)> then) {
  Background::run(Background::lane(camerasLane), owner, [list = services_.cameras] { return list->cameras(); },
                  std::move(then));
}

void RecordingService::toggleRecordingExtra(const ActionID& id) {
  // Decided before anything changes: a running recording keeps what it shows.
  const QString suffix = recorder_->isRecording()
                             ? QCoreApplication::translate("RecordingExtras", ". From the next recording.",
                                                           "Added after a toast while a recording runs")
                             : QString();
  // A copy, with `recording` pointing into it: nothing takes effect until the copy is handed to
  // `setPreferences`. The camera branch only reads it, as `setCamera` makes its own.
  CapturePreferences next = preferences();
  RecordingPreferences& recording = next.recording;
  if (id == ActionID::toggleCamera) {
    const bool on = !recording.camera.enabled;
    // `on` and `suffix` are captured by value because the answer may come after this method
    // returned, when a recording may have started or ended.
    setCamera(on, [&toast = desktop_.toast, on, suffix](CameraAuthorization answer) {
      // Without a camera it stays off, and the toast says what recordings do.
      if (auto skipped = CameraPermission::whenRecordingStarts(true, answer);
          on && answer == CameraAuthorization::restricted && skipped) {
        toast.show(QString::fromStdString(skipped->message), QStringLiteral("web.camera"), toastSeconds);
        return;
      }
      // `!on` is tested first because turning off answers `authorized` as well, which would
      // otherwise pick the sentence for a camera that shows.
      const char* message = !on ? QT_TRANSLATE_NOOP("RecordingExtras", "The camera is left out of recordings")
                            : answer == CameraAuthorization::authorized
                                ? QT_TRANSLATE_NOOP("RecordingExtras", "The camera shows in recordings")
                                : QT_TRANSLATE_NOOP("RecordingExtras",
                                                    "The camera is on, but the system doesn't allow it. See Settings, "
                                                    "Recording.");
      toast.show(text(message) + suffix, QStringLiteral("web.camera"), toastSeconds);
    });
  } else if (id == ActionID::toggleShowClicks) {
    recording.showClicks = !recording.showClicks;
    // Read before the move below: `recording` refers into `next`, which holds nothing dependable
    // once it is moved away.
    const bool on = recording.showClicks;
    setPreferences(std::move(next));
    desktop_.toast.show(text(on ? QT_TRANSLATE_NOOP("RecordingExtras", "Clicks show in recordings")
                                : QT_TRANSLATE_NOOP("RecordingExtras", "Clicks are left out of recordings")) +
                            suffix,
                        QStringLiteral("cursorarrow.click"), toastSeconds);
  } else if (id == ActionID::toggleShowKeystrokes) {
    recording.showKeystrokes = !recording.showKeystrokes;
    const bool on = recording.showKeystrokes;
    // The choice is stored whatever the accessibility bus answers; only the toast's wording
    // depends on it.
    setPreferences(std::move(next));
    // Keys show only where the accessibility bus can tell a password field.
    const char* message =
        !on ? QT_TRANSLATE_NOOP("RecordingExtras", "Keystrokes are left out of recordings")
        : desktop_.accessibility.elementsAnswer()
            ? QT_TRANSLATE_NOOP("RecordingExtras", "Keystrokes show in recordings")
            : QT_TRANSLATE_NOOP("RecordingExtras",
                                "Keystrokes show once Accessibility is allowed in Settings, Recording");
    desktop_.toast.show(text(message) + suffix, QStringLiteral("command.square"), toastSeconds);
  }
}

}  // namespace pictrove
