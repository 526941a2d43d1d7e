#pragma once
#include <cstddef>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QImage>

namespace pictrove::PngEncoder {

// An 8-bit RGB PNG, or RGBA when some pixel is not opaque, with straight alpha,
// the resolution in dots per inch and the image's colour space (sRGB when it
// has none). Rows are filtered and compressed in parallel. Nothing for an
// empty image or when memory runs out.
//
// With a sink, the file's bytes go to it in order as they are made (from
// the compressing threads, one call at a time), so that writing them goes
// on beside the compression; once it answers false it gets no more, and the
// encoding goes on.
//
// Rows of text and drawings are searched for repeats where that makes the
// file smaller; `fastest` never does, and codes each piece with a code
// fitted to it alone, as photos are in any case.
using Sink = std::function<bool(const char* data, std::size_t size)>;
enum class Effort { smallest, fastest };
std::optional<QByteArray> encode(const QImage& image, double dpi, const Sink& sink = {},
                                 Effort effort = Effort::smallest);

}  // namespace pictrove::PngEncoder
