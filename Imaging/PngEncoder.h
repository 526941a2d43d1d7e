#pragma once
#include <optional>

#include <QByteArray>
#include <QImage>

namespace pictrove::PngEncoder {

// An 8-bit RGB PNG, or RGBA when some pixel is not opaque, with straight alpha,
// the resolution in dots per inch and the image's colour space (sRGB when it
// has none). Rows are filtered and compressed in parallel. Nothing for an
// empty image or when memory runs out.
std::optional<QByteArray> encode(const QImage& image, double dpi);

}  // namespace pictrove::PngEncoder
