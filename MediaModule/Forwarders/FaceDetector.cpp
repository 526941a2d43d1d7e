// The application's face finder: the text worker's.

#include "Imaging/FaceDetector.h"

#include "MediaModule/TextWorkers.h"

namespace pictrove::FaceDetector {

std::variant<std::vector<Rect>, RecognitionError> faces(const QImage& image) { return TextWorkers::faces(image); }

}  // namespace pictrove::FaceDetector
