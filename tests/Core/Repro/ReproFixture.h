/*
 * Builds the events, log, captions, steps and finished document that the tests compare against,
 * with fixed times and positions so that the exported text can be written out in full. Data flows
 * one way: click and key make events, log() adds them in a chosen order, steps() combines them
 * with captions(), and document() packs the result. Functions return fresh values, so a test can
 * change its own copy freely.
 */
#pragma once
// One small recording log shared by the repro tests: a sign-in in Safari, a
// double click in Finder, a right click outside the recording and the stop
// shortcut, with two captions.
#include "Core/Repro/ReproDocument.h"
#include "Core/Repro/ReproStepBuilder.h"

namespace pictrove::fixture {

// A null app or bundleID leaves that field unset, which the encoding test uses to get an event
// without those keys.
inline ReproEvent click(double time, const char* app, const char* bundleID, double x, double y) {
  ReproEvent e;
  e.time = time;
  e.clickCount = 1;
  e.x = x;
  e.y = y;
  e.inRecording = true;
  if (app) e.app = app;
  if (bundleID) e.bundleID = bundleID;
  return e;
}

// Sets no position or click count. Unlike click, it assigns app and bundleID directly, so both
// must be real strings.
inline ReproEvent key(double time, const char* app, const char* bundleID, const char* keys, const char* keyName,
                      std::vector<std::string> modifiers) {
  ReproEvent e;
  e.kind = ReproEvent::Kind::key;
  e.time = time;
  e.app = app;
  e.bundleID = bundleID;
  e.keys = keys;
  e.keyName = keyName;
  e.modifiers = std::move(modifiers);
  return e;
}

inline ReproLog log() {
  ReproLog log;
  log.startedAt = Date{1741093620};  // 2025-03-04 13:07:00 UTC, 14:07 in Paris
  log.macOS = "Debian GNU/Linux 12 (bookworm)";
  log.recorder = "Pictrove 1.0";
  log.width = 800;
  log.height = 600;
  log.accessibility = true;
  const ReproApp safari{"Safari", "com.apple.Safari", "18.2"};
  const ReproApp finder{"Finder", "com.apple.finder", std::nullopt};

  ReproEvent email = click(1.0, "Safari", "com.apple.Safari", 120, 40);
  email.role = "AXTextField";
  email.title = "Email";
  email.window = "Sign in";
  log.add(email, safari);

  ReproEvent signIn = click(2.0, "Safari", "com.apple.Safari", 300, 200);
  signIn.role = "AXButton";
  signIn.title = "Sign in";
  signIn.window = "Sign in";
  log.add(signIn, safari);
  signIn.time = 3.0;
  // The same click again one second later, which the step list folds into "2 times". The version
  // 99 must not replace the 18.2 already stored for this app.
  log.add(signIn, ReproApp{"Safari", "com.apple.Safari", "99"});

  log.add(key(5.0, "Safari", "com.apple.Safari", "⌘R", "r", {"command"}), safari);

  ReproEvent downloads = click(7.0, "Finder", "com.apple.finder", 412, 96);
  downloads.window = "Downloads";
  // The second half of a double click, slightly later and one point away. The finished step keeps
  // the first click's time and place: 0:07 at 412, 96.
  ReproEvent second = downloads;
  second.time = 7.3;
  second.clickCount = 2;
  second.x = 413;
  second.y = 97;
  // Added out of time order, as a slow element lookup would.
  log.add(second, finder);
  log.add(downloads, finder);

  ReproEvent outside;
  outside.kind = ReproEvent::Kind::rightClick;
  outside.time = 9.0;
  outside.clickCount = 1;
  outside.x = 1500;
  outside.y = 20;
  outside.inRecording = false;
  log.add(outside);

  log.add(key(12.0, "Pictrove", "dev.lumvik.pictrove", "⌃⌘R", "r", {"control", "command"}),
          ReproApp{"Pictrove", "dev.lumvik.pictrove", "1.0"});
  return log;
}

// Listed out of time order on purpose. The cue at 0.2 starts before the first click and becomes
// the intro; the one at 6.8 goes with the click at 7.0, its two lines joined by a space.
inline std::vector<CaptionCue> captions() {
  return {CaptionCue{6.8, 8.0, {"Now the", "file"}}, CaptionCue{0.2, 1.5, {"Let me sign in"}}};
}

inline ReproSteps steps() { return ReproStepBuilder::steps(log(), captions(), {"⌃⌘R"}); }

// The 75.4 seconds are shown as 1:15. The zone lookup is dereferenced at once, so it has to know
// Europe/Paris.
inline ReproDocument document(std::string title = "Crash on save", std::vector<std::string> keyFrames = {}) {
  return ReproDocument{std::move(title), log(), steps(), "Recording 2025-03-04 at 14.07.00.mp4", 75.4,
                       std::move(keyFrames), *TimeZone::named("Europe/Paris")};
}

}  // namespace pictrove::fixture
