/*
 * Turns an error's code and detail into one sentence, with an empty string for a code outside the
 * enum.
 */
#include "Imaging/ImagingError.h"

#include "Core/Base/Sentence.h"

namespace pictrove {

std::string ImagingError::message() const {
  switch (code) {
    case Code::encodeFailed: return "Couldn't encode the image as " + detail + ".";
    case Code::writeFailed: return Sentence::ended("Couldn't save the file: " + detail);
    case Code::emptyImage: return "The capture was empty.";
  }
  return {};
}

}  // namespace pictrove
