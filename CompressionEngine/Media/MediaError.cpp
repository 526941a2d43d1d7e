/*
 * Turns an error code into the sentence shown for it, adding neededBytes or detail only for the
 * codes that use them.
 */
#include "CompressionEngine/Media/MediaError.h"

#include "Core/Base/ByteCountText.h"

namespace pictrove::engine {

std::string MediaError::message() const {
  switch (code) {
    case Code::notEnoughSpace:
      return "Not enough free space. Free up about " + ByteCountText::file(neededBytes) + " and try again.";
    // detail finishes the sentence and brings its own full stop, as in "the file name can't be
    // used."
    case Code::encodingFailed: return "Compression stopped: " + detail;
    case Code::unreadable:
      return "This file can't be read as a video. Try exporting it again from the app that made it.";
    case Code::unreadableImage:
      return "This file can't be read as an image. Try exporting it again from the app that made it.";
    case Code::protectedContent: return "This video is copy-protected, so it can't be compressed.";
    case Code::noVideoTrack: return "This file has no video in it.";
  }
  // Reached only by a value outside the cases above.
  return {};
}

}  // namespace pictrove::engine
