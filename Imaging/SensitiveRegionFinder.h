#pragma once
// Finds where an image shows sensitive text (addresses, keys and tokens,
// card numbers) and, if asked, faces.
#include <variant>
#include <vector>

#include <QImage>

#include "Core/Geometry.h"
#include "Imaging/RecognitionError.h"
#include "Imaging/RecognizedText.h"

namespace pictrove::SensitiveRegionFinder {

// Reads the image's text without language correction, so that keys are read
// character by character, and answers the sensitive places in image pixels
// (origin top left): text matches in recognition order, then faces. Any
// failure is an error; nothing is left out silently.
std::variant<std::vector<Rect>, RecognitionError> regions(const QImage& image, bool includeFaces);

// The same for text that was already recognised in this image, without
// reading it again.
std::variant<std::vector<Rect>, RecognitionError> regions(const RecognizedText& text, const QImage& image,
                                                          bool includeFaces);

}  // namespace pictrove::SensitiveRegionFinder
