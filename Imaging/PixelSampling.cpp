/*
 * Turns an image into packed straight RGBA bytes, names the colour space to read them in, and
 * converts single pixels to sRGB. The bytes keep the image's own colour numbers; only the
 * single-pixel conversion changes them.
 */
#include "Imaging/PixelSampling.h"

#include <algorithm>
#include <cstring>

#include <QColorTransform>

namespace pictrove::PixelSampling {

std::optional<PixelBuffer> buffer(const QImage& image) {
  if (image.isNull() || image.width() < 1 || image.height() < 1) return std::nullopt;
  QImage copy = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (copy.isNull()) return std::nullopt;
  const std::size_t rowBytes = static_cast<std::size_t>(copy.width()) * 4;
  std::vector<std::uint8_t> bytes(rowBytes * static_cast<std::size_t>(copy.height()));
  // Copied row by row because the image's rows may be longer than their pixels, while the buffer
  // is packed without gaps.
  for (int y = 0; y < copy.height(); ++y)
    std::memcpy(bytes.data() + rowBytes * static_cast<std::size_t>(y), copy.constScanLine(y), rowBytes);
  // Straight colour, rounded to the nearest level.
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const unsigned a = bytes[i + 3];
    // Alpha 0 would divide by zero, and at 255 the colour is straight already.
    if (a == 0 || a == 255) continue;
    for (std::size_t c = 0; c < 3; ++c)
      bytes[i + c] = static_cast<std::uint8_t>(std::min(255u, (bytes[i + c] * 255u + a / 2) / a));
  }
  return PixelBuffer::fromBytes(copy.width(), copy.height(), std::move(bytes));
}

PickedColorSpace colorSpace(const QImage& image) {
  return image.colorSpace().isValid() && image.colorSpace() == QColorSpace(QColorSpace::DisplayP3)
             ? PickedColorSpace::displayP3
             : PickedColorSpace::sRGB;
}

std::optional<PickedColor> srgbThroughColorSync(PixelColor pixel, const QColorSpace& space) {
  if (!space.isValid()) return std::nullopt;
  QColorTransform toSRGB = space.transformationToColorSpace(QColorSpace::SRgb);
  QColor converted = toSRGB.map(QColor::fromRgbF(pixel.red / 255.0f, pixel.green / 255.0f, pixel.blue / 255.0f,
                                                 pixel.alpha / 255.0f));
  if (!converted.isValid()) return std::nullopt;
  // Colours outside sRGB, such as full Display P3 green, can convert to components below 0 or
  // above 1.
  auto unit = [](float v) { return std::clamp(static_cast<double>(v), 0.0, 1.0); };
  return PickedColor{unit(converted.redF()), unit(converted.greenF()), unit(converted.blueF()), pixel.alpha / 255.0,
                     false};
}

}  // namespace pictrove::PixelSampling
