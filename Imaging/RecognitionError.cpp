/*
 * Gives each recognition error its English message, as a view of a string literal that stays valid
 * for the whole run.
 */
#include "Imaging/RecognitionError.h"

namespace pictrove {

std::string_view message(RecognitionError error) {
  switch (error) {
    case RecognitionError::textUnavailable: return "Text recognition isn't available. Install the English text data.";
    case RecognitionError::textFailed: return "The text in the image couldn't be read.";
    case RecognitionError::facesUnavailable: return "Face detection isn't available. Install the face detection data.";
    case RecognitionError::facesFailed: return "The faces in the image couldn't be found.";
  }
  // Reached only by a value outside the four enumerators.
  return {};
}

}  // namespace pictrove
