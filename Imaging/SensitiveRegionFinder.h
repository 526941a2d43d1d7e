#pragma once
// Finds where an image shows sensitive text (addresses, keys and tokens,
// card numbers) and, if asked, faces.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QImage>

#include "Core/Annotation/AnnotationItem.h"
#include "Core/Base/Geometry.h"
#include "Imaging/RecognitionError.h"
#include "Imaging/RecognizedText.h"

namespace pictrove {

// Rendering the redactions failed; the image must not go out unredacted.
struct RedactionFailed {
  std::string message() const { return "The sensitive info couldn't be hidden."; }
  friend bool operator==(const RedactionFailed&, const RedactionFailed&) = default;
};

namespace SensitiveRegionFinder {

// The image's text as the finder reads it: without language correction, so
// that keys are read character by character, and below scale 2 at twice its
// size, since type drawn for scale 1 is too small to tell "@" from a letter.
std::variant<RecognizedText, RecognitionError> readText(const QImage& image, double scale);

// Reads the image's text (readText) and answers the sensitive places in
// image pixels (origin top left): text matches in recognition order, then
// faces. Any failure is an error; nothing is left out silently.
std::variant<std::vector<Rect>, RecognitionError> regions(const QImage& image, double scale, bool includeFaces);

// The same for text that was already recognised in this image, without
// reading it again.
std::variant<std::vector<Rect>, RecognitionError> regions(const RecognizedText& text, const QImage& image,
                                                          bool includeFaces);

// Pixellating redaction marks for the regions, overlapping ones merged after
// padding by 4 points.
std::variant<std::vector<AnnotationItem>, RecognitionError> redactionItems(const QImage& image, double scale,
                                                                           bool includeFaces);
std::variant<std::vector<AnnotationItem>, RecognitionError> redactionItems(const RecognizedText& text,
                                                                           const QImage& image, double scale,
                                                                           bool includeFaces);

struct Redacted {
  QImage image;
  int regions = 0;  // merged redactions, not raw matches
};
using RedactedResult = std::variant<std::optional<Redacted>, RecognitionError, RedactionFailed>;

// A copy with every sensitive place pixellated, or nothing when the image
// shows nothing sensitive. A scale of 0 or below counts as 1.
RedactedResult redacted(const QImage& image, double scale, bool includeFaces);
RedactedResult redacted(const RecognizedText& text, const QImage& image, double scale, bool includeFaces);

}  // namespace SensitiveRegionFinder
}  // namespace pictrove
