#pragma once
// Burns an annotation document into its image: arrows, rectangles, text,
// highlights, numbered counters and blurred or pixellated redactions, in item
// order, each redaction acting on everything drawn before it.
#include <optional>

#include <QImage>

#include "Core/Annotation/AnnotationDocument.h"

namespace pictrove::AnnotationRenderer {

// The base image with the document's items drawn over it, in the base's RGB
// colour space (sRGB otherwise), cut to the document's crop when `cropped`.
// Nothing when no bitmap can be made or the crop keeps less than a pixel.
std::optional<QImage> render(const AnnotationDocument& document, const QImage& base, bool cropped);

}  // namespace pictrove::AnnotationRenderer
