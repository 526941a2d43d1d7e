#pragma once
#include <optional>

#include <QByteArray>
#include <QImage>

namespace pictrove::HeicCodec {

// HEVC-coded HEIF at a quality of 0 … 100, with the image's colour space and
// the resolution in dots per inch (as EXIF). Nothing when the encoder fails.
std::optional<QByteArray> encode(const QImage& image, int quality, double dpi);

// Whether the bytes begin like a HEIF file.
bool looksLikeHeif(const QByteArray& head);

// The primary image, its transformations applied; nothing when undecodable.
std::optional<QImage> decode(const QByteArray& bytes);

}  // namespace pictrove::HeicCodec
