#pragma once
// What the camera access means for the bubble: when to ask, when to record
// without it, and what the settings window says.
#include <optional>
#include <string>

#include "Core/Recording/CameraAuthorization.h"

namespace pictrove::CameraPermission {

enum class TurnOnStep {
  request,        // ask the system for access
  ready,          // access is there
  explainDenied,  // access cannot be asked for; explain how to allow it
};

struct RecordingStep {
  enum class Kind { skip, showBubble };
  Kind kind = Kind::showBubble;
  std::string message;  // told to the user when the bubble is skipped

  static RecordingStep skip(std::string message) { return {Kind::skip, std::move(message)}; }
  static RecordingStep showBubble() { return {}; }

  friend bool operator==(const RecordingStep&, const RecordingStep&) = default;
};

struct Status {
  std::string text;
  bool offersRequest = false;   // a button that asks the system for access
  bool offersSettings = false;  // a button that opens the camera privacy settings

  friend bool operator==(const Status&, const Status&) = default;
};

TurnOnStep whenTurnedOn(CameraAuthorization authorization);

// Nothing when the bubble is off: no bubble and no message.
std::optional<RecordingStep> whenRecordingStarts(bool enabled, CameraAuthorization authorization);

Status status(CameraAuthorization authorization);

}  // namespace pictrove::CameraPermission
