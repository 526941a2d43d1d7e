#pragma once
#include <optional>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// A condition an action needs before it can run. The application decides
// which hold each time it builds an action context.
enum class ActionRequirement {
  copyText,
  translate,
  captions,
  search,
  hideSensitiveInfo,
  askAI,
  explainError,
  recording,
  notRecording,
  recordingRunning,
  paused,
  savedFile,
  canSave,
  history,
  reproSteps,
  beforeAfter,
  beautify,
  smartPaste,
  deleteLastCapture,
  elementCapture,
  iCloudSync,
  cleanShotInstalled,
  scrollingCapture,
  selfTimer,
  captureText,
  captureBar,
  pixelRuler,
  colorPicker,
  openImages,
  clipboardImage,
  trimRecordings,
};

template <>
struct EnumTraits<ActionRequirement> {
  static constexpr std::array cases{
      EnumCase{ActionRequirement::copyText, "copyText"},
      EnumCase{ActionRequirement::translate, "translate"},
      EnumCase{ActionRequirement::captions, "captions"},
      EnumCase{ActionRequirement::search, "search"},
      EnumCase{ActionRequirement::hideSensitiveInfo, "hideSensitiveInfo"},
      EnumCase{ActionRequirement::askAI, "askAI"},
      EnumCase{ActionRequirement::explainError, "explainError"},
      EnumCase{ActionRequirement::recording, "recording"},
      EnumCase{ActionRequirement::notRecording, "notRecording"},
      EnumCase{ActionRequirement::recordingRunning, "recordingRunning"},
      EnumCase{ActionRequirement::paused, "paused"},
      EnumCase{ActionRequirement::savedFile, "savedFile"},
      EnumCase{ActionRequirement::canSave, "canSave"},
      EnumCase{ActionRequirement::history, "history"},
      EnumCase{ActionRequirement::reproSteps, "reproSteps"},
      EnumCase{ActionRequirement::beforeAfter, "beforeAfter"},
      EnumCase{ActionRequirement::beautify, "beautify"},
      EnumCase{ActionRequirement::smartPaste, "smartPaste"},
      EnumCase{ActionRequirement::deleteLastCapture, "deleteLastCapture"},
      EnumCase{ActionRequirement::elementCapture, "elementCapture"},
      EnumCase{ActionRequirement::iCloudSync, "iCloudSync"},
      EnumCase{ActionRequirement::cleanShotInstalled, "cleanShotInstalled"},
      EnumCase{ActionRequirement::scrollingCapture, "scrollingCapture"},
      EnumCase{ActionRequirement::selfTimer, "selfTimer"},
      EnumCase{ActionRequirement::captureText, "captureText"},
      EnumCase{ActionRequirement::captureBar, "captureBar"},
      EnumCase{ActionRequirement::pixelRuler, "pixelRuler"},
      EnumCase{ActionRequirement::colorPicker, "colorPicker"},
      EnumCase{ActionRequirement::openImages, "openImages"},
      EnumCase{ActionRequirement::clipboardImage, "clipboardImage"},
      EnumCase{ActionRequirement::trimRecordings, "trimRecordings"},
  };
};

// The sentence shown when this is the first unmet requirement of an action;
// nullopt when an unmet requirement hides the action instead.
std::optional<std::string_view> unmetReason(ActionRequirement requirement);

// The words of the setting that meets `requirement`, as its switch or row in
// Settings begins, the same words its unmet sentence names; none where no
// setting meets it.
std::optional<std::string_view> settingName(ActionRequirement requirement);

}  // namespace pictrove
