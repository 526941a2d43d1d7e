#pragma once
#include <optional>

#include <QByteArray>
#include <QImage>

namespace pictrove::PngDecoder {

// The pixels of an 8-bit RGB or RGBA PNG without interlacing or a
// transparent colour (what screenshots are), as Qt's reader gives them
// (Format_RGB32, Format_ARGB32) and with its resolution, inflated in one go
// some times faster. Nothing for every other file and for one that isn't
// whole and sound: Qt's reader then decides.
std::optional<QImage> decode(const QByteArray& bytes);

}  // namespace pictrove::PngDecoder
