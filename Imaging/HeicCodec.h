#pragma once
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace pictrove::HeicCodec {

// HEVC-coded HEIF at a quality of 0 … 100, with the image's colour space and
// the resolution in dots per inch (as EXIF), or the EXIF block (TIFF bytes)
// given. Nothing when the encoder fails.
std::optional<QByteArray> encode(const QImage& image, int quality, double dpi, const QByteArray& exif = {});

// The primary image's size as shown (its transformations applied), read
// without decoding; nothing when unreadable.
std::optional<QSize> size(const QByteArray& bytes);

// The primary image's EXIF block as TIFF bytes, or nothing.
std::optional<QByteArray> exif(const QByteArray& bytes);

// Whether the bytes begin like a HEIF file.
bool looksLikeHeif(const QByteArray& head);

// The primary image, its transformations applied; nothing when undecodable.
std::optional<QImage> decode(const QByteArray& bytes);

}  // namespace pictrove::HeicCodec
