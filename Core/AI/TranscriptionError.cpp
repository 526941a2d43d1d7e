/*
 * Picks the sentence the person sees for each kind of failure: two fixed wordings, one with the
 * language's name put in, or else the reason carried along unchanged.
 */
#include "Core/AI/TranscriptionError.h"

namespace pictrove {

std::string TranscriptionError::message() const {
  switch (kind) {
    case Kind::languageNotSupported:
      return "Speech to text doesn't support " + text + " on this computer yet.";
    case Kind::noSound:
      return "This recording has no sound to transcribe. Turn on system audio or the microphone in Settings, "
             "Recording.";
    case Kind::failed:
      break;
  }
  return text;
}

}  // namespace pictrove
