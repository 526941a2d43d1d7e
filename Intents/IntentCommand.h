#pragma once
// What an intent asks the application to do, whoever runs it.
#include <array>

#include "Core/Base/EnumTable.h"

namespace pictrove {

enum class IntentCommand {
  captureArea,
  captureWindow,
  captureFullScreen,
  captureSameArea,
  toggleRecording,
  // Starts a recording unless one runs or counts down, so a second start never stops it.
  startRecording,
  // Stops a running recording or cancels its countdown; otherwise nothing.
  stopRecording,
  openLastCapture,
};

template <>
struct EnumTraits<IntentCommand> {
  static constexpr std::array cases{
      EnumCase{IntentCommand::captureArea, "captureArea"},
      EnumCase{IntentCommand::captureWindow, "captureWindow"},
      EnumCase{IntentCommand::captureFullScreen, "captureFullScreen"},
      EnumCase{IntentCommand::captureSameArea, "captureSameArea"},
      EnumCase{IntentCommand::toggleRecording, "toggleRecording"},
      EnumCase{IntentCommand::startRecording, "startRecording"},
      EnumCase{IntentCommand::stopRecording, "stopRecording"},
      EnumCase{IntentCommand::openLastCapture, "openLastCapture"},
  };
};

}  // namespace pictrove
