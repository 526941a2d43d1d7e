/*
 * Re-encodes pictures as JPEG in memory and decodes them again. `downscaled` reads the bytes,
 * shrinks the picture if needed and ends in `jpeg`, so both ways to an AIImage share one encoder.
 */
#include "SibraKit/SibraAI/AIImageCoding.h"

#include <cmath>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

namespace sibra::AIImageCoding {

std::optional<AIImage> jpeg(const QImage& image, double quality) {
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  // Out-of-range qualities are clamped, then scaled to Qt's 0 to 100: 0.85 gives 85.
  writer.setQuality(static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
  // JPEG has no transparency, so the pixels are brought to an opaque format first.
  if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) return std::nullopt;
  return AIImage{std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), "image/jpeg"};
}

std::optional<AIImage> downscaled(std::string_view imageData, int maxPixelSize) {
  QByteArray bytes(imageData.data(), static_cast<qsizetype>(imageData.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Applies the orientation stored in the file, which the re-encoded JPEG would otherwise lose.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull() || maxPixelSize <= 0) return std::nullopt;
  // The longer side decides: with a limit of 1000, 4000 by 3000 becomes 1000 by 750.
  if (std::max(image.width(), image.height()) > maxPixelSize)
    image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return jpeg(image, 0.85);
}

QImage decode(const AIImage& image) {
  return QImage::fromData(reinterpret_cast<const uchar*>(image.data.data()), static_cast<int>(image.data.size()));
}

}  // namespace sibra::AIImageCoding
