/*
 * Carries the outcome of a failed start as a kind that callers can branch on and a sentence made
 * only when asked for. Each kind has a factory, and only `couldNotStart` fills in a reason; the
 * rest leave it empty.
 */
#pragma once
#include <string>

namespace pictrove {

// Why a recording didn't start; `message()` is the sentence the person sees.
struct RecordingError {
  enum class Kind { couldNotStart, busy, screenRecordingDenied, displayNotFound };
  Kind kind = Kind::couldNotStart;
  std::string detail;  // the reason carried by `couldNotStart`

  static RecordingError couldNotStart(std::string reason) { return {Kind::couldNotStart, std::move(reason)}; }
  static RecordingError busy() { return {Kind::busy, {}}; }
  static RecordingError screenRecordingDenied() { return {Kind::screenRecordingDenied, {}}; }
  static RecordingError displayNotFound() { return {Kind::displayNotFound, {}}; }

  // Compares the reason too: two `couldNotStart` errors with different details are unequal.
  friend bool operator==(const RecordingError&, const RecordingError&) = default;

  std::string message() const {
    switch (kind) {
      case Kind::couldNotStart: return "The recording couldn't start: " + detail;
      case Kind::busy: return "A recording is already running.";
      case Kind::screenRecordingDenied:
        return "Pictrove needs permission to share the screen. Allow it for Pictrove in your desktop's privacy "
               "settings.";
      case Kind::displayNotFound: return "That display isn't connected anymore.";
    }
    // Reached only by a value outside the enumerators, since each named kind returns above.
    return detail;
  }
};

}  // namespace pictrove
