#pragma once
#include <variant>
#include <vector>

#include <QImage>

#include "Core/Base/Geometry.h"
#include "Imaging/RecognitionError.h"

namespace pictrove::FaceDetector {

// Frontal faces in an upright image, as rectangles in image pixels (origin
// top left), found with OpenCV's frontal-face cascade.
std::variant<std::vector<Rect>, RecognitionError> faces(const QImage& image);

}  // namespace pictrove::FaceDetector
