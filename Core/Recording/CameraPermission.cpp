/*
 * Maps the camera access to what happens next, through three stateless decisions: when the bubble
 * is turned on, when a recording starts, and for the settings text. Missing access does not stop a
 * recording; it turns into a skip with a message. Nothing here asks the system itself, as callers
 * pass the access in and act on the answer.
 */
#include "Core/Recording/CameraPermission.h"

namespace pictrove::CameraPermission {

TurnOnStep whenTurnedOn(CameraAuthorization authorization) {
  switch (authorization) {
    case CameraAuthorization::notDetermined: return TurnOnStep::request;
    case CameraAuthorization::authorized: return TurnOnStep::ready;
    case CameraAuthorization::denied:
    case CameraAuthorization::restricted: return TurnOnStep::explainDenied;
  }
  return TurnOnStep::explainDenied;
}

std::optional<RecordingStep> whenRecordingStarts(bool enabled, CameraAuthorization authorization) {
  // Tested first, so a bubble that is off gives no message even when access is denied.
  if (!enabled) return std::nullopt;
  switch (authorization) {
    case CameraAuthorization::authorized: return RecordingStep::showBubble();
    case CameraAuthorization::notDetermined:
      return RecordingStep::skip("Recording without the camera. Allow it in Settings, Recording, Camera.");
    case CameraAuthorization::denied:
      return RecordingStep::skip(
          "Recording without the camera. Turn on Pictrove in the desktop's privacy settings, Camera.");
    // Leaves the switch for the return below, which also serves a value outside the enum.
    case CameraAuthorization::restricted: break;
  }
  return RecordingStep::skip("Recording without the camera. No camera on this computer.");
}

Status status(CameraAuthorization authorization) {
  switch (authorization) {
    case CameraAuthorization::notDetermined:
      // The flags are the request button, then the settings button; no status sets both.
      return {"Camera: Not asked yet. The desktop asks once, when you allow it.", true, false};
    case CameraAuthorization::authorized: return {"Camera: Allowed", false, false};
    case CameraAuthorization::denied:
      return {"Camera: Off. Turn on Pictrove in the desktop's privacy settings, Camera. Recordings leave the "
              "bubble out until then.",
              false, true};
    case CameraAuthorization::restricted: break;
  }
  // Linux asks no permission: what isn't allowed here is a camera that isn't there.
  return {"Camera: None on this computer that Pictrove can use.", false, true};
}

}  // namespace pictrove::CameraPermission
