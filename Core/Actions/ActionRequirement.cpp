#include "Core/Actions/ActionRequirement.h"

namespace pictrove {

std::optional<std::string_view> unmetReason(ActionRequirement requirement) {
  using R = ActionRequirement;
  switch (requirement) {
    case R::copyText: return "Turn on Copy Text in Settings, AI.";
    case R::translate: return "Turn on Translate in Settings, AI.";
    case R::captions: return "Turn on Captions in Settings, AI.";
    case R::search: return "Turn on Search in Settings, AI.";
    case R::hideSensitiveInfo: return "Turn on Copy Text or Hide sensitive info in Settings, AI.";
    case R::askAI: return "Turn on Ask AI and pick an AI engine in Settings, AI.";
    case R::explainError: return "Turn on Explain This Error in Settings, AI.";
    case R::recording: return std::nullopt;
    case R::notRecording: return std::nullopt;
    case R::recordingRunning: return std::nullopt;
    case R::paused: return std::nullopt;
    case R::savedFile: return std::nullopt;
    case R::canSave: return std::nullopt;
    case R::history: return "There are no recent captures.";
    case R::reproSteps: return "Turn on Write repro steps in Settings, Recording.";
    case R::beforeAfter: return "Turn on Before and after pairs in Settings, General.";
    case R::beautify: return "Turn on Beautify in Settings, Capture.";
    case R::smartPaste: return "Turn on Smart paste in Settings, Capture.";
    case R::deleteLastCapture: return "Turn on Delete Last Capture in Settings, Capture.";
    case R::elementCapture: return "Turn on Element captures in Settings, Capture.";
    case R::iCloudSync: return "Turn on Sync through my server in Settings, General.";
    case R::cleanShotInstalled: return std::nullopt;
    case R::scrollingCapture: return "Turn on Scrolling captures in Settings, Capture.";
    case R::selfTimer: return "Turn on Self-timer in Settings, Capture.";
    case R::captureText: return "Turn on Capture Text in Settings, Capture.";
    case R::captureBar: return "Turn on Capture bar in Settings, Capture.";
    case R::pixelRuler: return "Turn on Pixel ruler in Settings, Capture.";
    case R::colorPicker: return "Turn on Color picker in Settings, Capture.";
    case R::openImages: return "Turn on Open images in Pictrove in Settings, General.";
    case R::clipboardImage: return "There is no image on the clipboard. Copy an image first.";
    case R::trimRecordings: return "Turn on Trim recordings before saving in Settings, Recording.";
  }
  return std::nullopt;
}

}  // namespace pictrove
