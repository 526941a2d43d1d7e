/*
 * Maps a requirement to its texts in two parallel switches: the sentence for a row that can't run,
 * and the name of the setting that would help. ActionRules hides a row when the sentence is
 * nullopt, so adding or removing a sentence also changes which rows appear. Both functions return
 * views of string literals, which stay valid for the whole run.
 */
#include "Core/Actions/ActionRequirement.h"

namespace pictrove {

std::optional<std::string_view> unmetReason(ActionRequirement requirement) {
  using R = ActionRequirement;
  // There is no default label, so a compiler that warns about unhandled enumerators can point out
  // a new requirement here.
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
    // A sentence that names no setting: the row stays visible but disabled, and settingName gives
    // nullopt, as for clipboardImage.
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
  // Reached only for a value outside the enumerators; without it control would run off the end of
  // the function.
  return std::nullopt;
}

// The words have to change together with the sentence above: beautify gives "Beautify" here and
// "Turn on Beautify in Settings, Capture." there.
std::optional<std::string_view> settingName(ActionRequirement requirement) {
  using R = ActionRequirement;
  switch (requirement) {
    case R::copyText: return "Copy Text";
    case R::translate: return "Translate";
    case R::captions: return "Captions";
    case R::search: return "Search";
    // The sentence offers two settings, but only one name can be returned; it is the first of the
    // two.
    case R::hideSensitiveInfo: return "Copy Text";
    case R::askAI: return "Ask AI";
    case R::explainError: return "Explain This Error";
    case R::reproSteps: return "Write repro steps";
    case R::beforeAfter: return "Before and after pairs";
    case R::beautify: return "Beautify";
    case R::smartPaste: return "Smart paste";
    case R::deleteLastCapture: return "Delete Last Capture";
    case R::elementCapture: return "Element captures";
    case R::iCloudSync: return "Sync through my server";
    case R::scrollingCapture: return "Scrolling captures";
    case R::selfTimer: return "Self-timer";
    case R::captureText: return "Capture Text";
    case R::captureBar: return "Capture bar";
    case R::pixelRuler: return "Pixel ruler";
    case R::colorPicker: return "Color picker";
    case R::openImages: return "Open images in Pictrove";
    case R::trimRecordings: return "Trim recordings before saving";
    // Two groups share this nullopt: conditions without a sentence, whose rows are hidden, and
    // history and clipboardImage, which have a sentence. unmetRequirement can return those two, so
    // its result may have no setting name.
    case R::recording:
    case R::notRecording:
    case R::recordingRunning:
    case R::paused:
    case R::savedFile:
    case R::canSave:
    case R::history:
    case R::cleanShotInstalled:
    case R::clipboardImage: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace pictrove
