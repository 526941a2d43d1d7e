/*
 * Converts the recording settings to and from a JSON object. Both directions use the same key
 * strings, so a new or renamed setting has to change in toJson and fromJson together or it will
 * not survive a save and load. Limits are applied on reading only.
 */
#include "Core/Recording/RecordingPreferences.h"

#include <algorithm>

#include "Core/Base/Rounding.h"

namespace pictrove {

// Writes the values as they stand: a frameRate of 500 set in memory is stored as 500 and comes
// back from fromJson as 120.
Json RecordingPreferences::toJson() const {
  Json o = Json::object();
  json::put(o, "codec", codec);
  json::put(o, "frameRate", frameRate);
  json::put(o, "systemAudio", systemAudio);
  json::put(o, "microphone", microphone);
  json::put(o, "showCursor", showCursor);
  json::put(o, "autoCompress", autoCompress);
  json::put(o, "compressTargetMB", compressTargetMB);
  json::put(o, "keepOriginal", keepOriginal);
  json::put(o, "countdownSeconds", countdownSeconds);
  json::put(o, "doNotDisturb", doNotDisturb);
  json::put(o, "focusOnShortcut", focusOnShortcut);
  json::put(o, "focusOffShortcut", focusOffShortcut);
  json::put(o, "hideDesktopIcons", hideDesktopIcons);
  json::put(o, "showClicks", showClicks);
  json::put(o, "showKeystrokes", showKeystrokes);
  json::put(o, "writeReproSteps", writeReproSteps);
  json::put(o, "showAllKeystrokes", showAllKeystrokes);
  json::put(o, "camera", camera);
  json::put(o, "trimBeforeSaving", trimBeforeSaving);
  json::put(o, "gifPreset", gifPreset);
  json::put(o, "videoPreset", videoPreset);
  return o;
}

std::optional<RecordingPreferences> RecordingPreferences::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  // Starts from the defaults in the struct, so an empty object yields default preferences.
  RecordingPreferences p;
  json::field(v, "codec", p.codec);
  // The clamp runs only when field reports a value read. RecordingPlan clamps again, since
  // preferences built in memory never pass through here.
  if (json::field(v, "frameRate", p.frameRate)) p.frameRate = Rounding::clamped(p.frameRate, 1, 120);
  json::field(v, "systemAudio", p.systemAudio);
  json::field(v, "microphone", p.microphone);
  json::field(v, "showCursor", p.showCursor);
  json::field(v, "autoCompress", p.autoCompress);
  // The same 0.5 floor as in RecordingPlan, which keeps the byte goal from reaching zero or going
  // negative.
  if (json::field(v, "compressTargetMB", p.compressTargetMB)) p.compressTargetMB = std::max(p.compressTargetMB, 0.5);
  json::field(v, "keepOriginal", p.keepOriginal);
  if (json::field(v, "countdownSeconds", p.countdownSeconds))
    p.countdownSeconds = Rounding::clamped(p.countdownSeconds, 0, 10);
  json::field(v, "doNotDisturb", p.doNotDisturb);
  json::field(v, "focusOnShortcut", p.focusOnShortcut);
  json::field(v, "focusOffShortcut", p.focusOffShortcut);
  json::field(v, "hideDesktopIcons", p.hideDesktopIcons);
  json::field(v, "showClicks", p.showClicks);
  json::field(v, "showKeystrokes", p.showKeystrokes);
  json::field(v, "writeReproSteps", p.writeReproSteps);
  json::field(v, "showAllKeystrokes", p.showAllKeystrokes);
  json::field(v, "camera", p.camera);
  json::field(v, "trimBeforeSaving", p.trimBeforeSaving);
  json::field(v, "gifPreset", p.gifPreset);
  json::field(v, "videoPreset", p.videoPreset);
  return p;
}

}  // namespace pictrove
