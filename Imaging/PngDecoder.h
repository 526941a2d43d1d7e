#pragma once
#include <optional>

#include <QByteArray>
#include <QImage>

namespace pictrove::PngDecoder {

// The pixels of an 8-bit RGB or RGBA PNG without interlacing or a
// transparent colour (what screenshots are), the same as Qt's reader gives
// and with its resolution, inflated in one go some times faster: RGB as
// Format_RGB888, the PNG's own order (a quarter smaller than Qt's RGB32 and
// what text recognition reads), RGBA as Qt's Format_ARGB32. Nothing for every
// other file and for one that isn't whole and sound: Qt's reader then decides.
std::optional<QImage> decode(const QByteArray& bytes);

}  // namespace pictrove::PngDecoder
