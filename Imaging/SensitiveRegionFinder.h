#pragma once
// Finds where an image shows sensitive text (addresses, keys and tokens,
// card numbers) and, if asked, faces.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QImage>

#include "Core/AI/PageRedaction.h"
#include "Core/Annotation/AnnotationItem.h"
#include "Core/Base/Geometry.h"
#include "Imaging/RecognitionError.h"
#include "Core/AI/RecognizedText.h"

namespace pictrove {

// Rendering the redactions failed; the image must not go out unredacted.
struct RedactionFailed {
  std::string message() const { return "The sensitive info couldn't be hidden."; }
  friend bool operator==(const RedactionFailed&, const RedactionFailed&) = default;
};

namespace SensitiveRegionFinder {

// What one reading of a capture shows as sensitive. Found once, it is drawn
// onto every copy of the capture on the copy's own pixels, and the text
// handed out with it hides what the capture's own copy hides.
struct Findings {
  using Region = PageRedaction::Region;
  Size size;           // the capture's, in pixels
  PageRedaction page;  // the text read, what of it is hidden, and the text to hand out
  // Each text finding's words over the full height of their lines, then the faces.
  std::vector<Region> regions;
  std::size_t faces = 0;

  // The text findings and faces.
  std::size_t count() const { return page.count() + faces; }
  // The text read, with what the picture hides "[hidden]".
  const std::string& text() const { return page.text; }
  // Where the regions lie on a copy that shows the capture's area `source`
  // (its pixels) at `copySize`, and how many findings show there.
  std::vector<Rect> on(const Rect& source, Size copySize, std::size_t* shown = nullptr) const;
  Rect whole() const { return {0, 0, size.width, size.height}; }
};

// The image's text as the finder reads it: without language correction, so
// that keys are read character by character, and below scale 2 at twice its
// size, since type drawn for scale 1 is too small to tell "@" from a letter.
std::variant<RecognizedText, RecognitionError> readText(const QImage& image, double scale);

// Reads the image's text (readText), or takes what was already read in it,
// and finds what it shows that is sensitive. Any failure is an error;
// nothing is left out silently.
std::variant<Findings, RecognitionError> find(const QImage& image, double scale, bool includeFaces);
std::variant<Findings, RecognitionError> find(const RecognizedText& text, const QImage& image, double scale,
                                              bool includeFaces);

// The sensitive places in image pixels (origin top left): text matches in
// reading order, then faces.
std::variant<std::vector<Rect>, RecognitionError> regions(const QImage& image, double scale, bool includeFaces);
std::variant<std::vector<Rect>, RecognitionError> regions(const RecognizedText& text, const QImage& image,
                                                          double scale, bool includeFaces);

// Pixellating redaction marks for the regions, overlapping ones merged after
// padding by 4 points.
std::variant<std::vector<AnnotationItem>, RecognitionError> redactionItems(const QImage& image, double scale,
                                                                           bool includeFaces);

struct Redacted {
  QImage image;
  int regions = 0;  // the findings hidden: each secret, address, card number and face once
};
using RedactedResult = std::variant<std::optional<Redacted>, RecognitionError, RedactionFailed>;

// A copy with every sensitive place pixellated, or nothing when the image
// shows nothing sensitive. A scale of 0 or below counts as 1.
RedactedResult redacted(const QImage& image, double scale, bool includeFaces);
RedactedResult redacted(const RecognizedText& text, const QImage& image, double scale, bool includeFaces);
// `copy` shows the area `source` of the capture the findings were found in
// (all of it by default), cropped or scaled: the findings that show on it
// are pixellated on its own pixels.
std::variant<std::optional<Redacted>, RedactionFailed> redacted(const QImage& copy, const Findings& findings,
                                                                double scale, std::optional<Rect> source = {});

}  // namespace SensitiveRegionFinder
}  // namespace pictrove
