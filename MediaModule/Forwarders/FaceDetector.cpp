// The application's face finder: the text module's, loaded on first use.

#include "Imaging/FaceDetector.h"

#include "MediaModule/MediaModule.h"

namespace pictrove::FaceDetector {

std::variant<std::vector<Rect>, RecognitionError> faces(const QImage& image) {
  auto* module = MediaModule::text();
  if (!module) return RecognitionError::facesUnavailable;
  return module->faces(image);
}

}  // namespace pictrove::FaceDetector
