#pragma once
// Images for requests, always re-encoded as JPEG before they leave the process.
#include <optional>
#include <string_view>

#include <QImage>

#include "SibraKit/SibraAI/AIRequest.h"

namespace sibra::AIImageCoding {

// `image` as a JPEG at `quality` (0 to 1); none when it can't be encoded.
std::optional<AIImage> jpeg(const QImage& image, double quality);

// Encoded bytes of any format Qt reads, turned upright and made no longer than
// `maxPixelSize` on either side (never enlarged), as a JPEG at quality 0.85.
std::optional<AIImage> downscaled(std::string_view imageData, int maxPixelSize);

// The first image of the bytes, null when they can't be decoded.
QImage decode(const AIImage& image);

}  // namespace sibra::AIImageCoding
