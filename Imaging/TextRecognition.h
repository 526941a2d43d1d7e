#pragma once
#include <chrono>
#include <cstddef>
#include <variant>

#include <QImage>

#include "Imaging/RecognitionError.h"
#include "Core/AI/RecognizedText.h"

namespace pictrove::TextRecognition {

// Reads the text of an upright image with tesseract's English model. The
// image is cut into pieces that are read at the same time, each by its own
// engine; engines are kept for later calls. Without language correction no
// dictionary is used, so keys and addresses come out character by
// character. For `smallType` (screens at scale 1) each piece is read at twice
// its size, as the recogniser can't tell "@" or "." apart in type that small;
// boxes stay in the image's terms. A failure is an error, never a partial
// result.
std::variant<RecognizedText, RecognitionError> recognize(const QImage& image, bool correctsLanguage,
                                                         bool smallType = false);

// Starts loading, on threads of their own, the engines a reading of an image
// of `size` will want, unless enough are kept or loading already; the next
// call of `recognize` waits for them. For a caller that learns of an image
// before it has its pixels.
void prepare(bool correctsLanguage, QSize size);

// Frees the engines kept between calls (some 20 MB each, one per core);
// the next call loads them again.
void releaseIdleEngines();

// Engines kept are freed by themselves once none was used for this long (a
// minute unless changed).
void releaseIdleEnginesAfter(std::chrono::milliseconds idle);
// The engines kept between calls right now.
std::size_t idleEngineCount();

}  // namespace pictrove::TextRecognition
