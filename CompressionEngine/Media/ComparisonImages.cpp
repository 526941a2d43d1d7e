/*
 * Loads an original and its compressed copy at a limited size and measures how far their pixels
 * differ. load decodes both files with decode; difference then brings both pictures to the
 * original's dimensions through pixels and compares them byte by byte. Failures come back as an
 * empty optional, or as unreadableImage from load.
 */
#include "CompressionEngine/Media/ComparisonImages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Imaging/ImageExporter.h"

namespace pictrove::engine {

std::optional<QImage> ComparisonImages::decode(const std::filesystem::path& file, int maxPixelSize) {
  auto image = ImageExporter::load(file);
  if (!image || image->isNull()) return std::nullopt;
  int longEdge = std::max(image->width(), image->height());
  if (longEdge > maxPixelSize) {
    // A 6000 x 4000 image limited to 1500 gets scale 0.25 and becomes 1500 x 1000. The lower bound
    // of 1 keeps a very thin image from rounding to a height or width of zero.
    double scale = double(std::max(maxPixelSize, 1)) / longEdge;
    int w = std::max(1, int(image->width() * scale + 0.5)), h = std::max(1, int(image->height() * scale + 0.5));
    return image->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

Outcome<ComparisonImages> ComparisonImages::load(const std::filesystem::path& original,
                                                 const std::filesystem::path& compressed, int longEdge) {
  int size = std::clamp(longEdge, 1, maximumPixelSize);
  auto a = decode(original, size);
  // The second file isn't decoded when the first has already failed.
  auto b = a ? decode(compressed, size) : std::nullopt;
  if (!a || !b) return EngineFailure(MediaError::of(MediaError::Code::unreadableImage));
  return ComparisonImages{*a, *b};
}

std::optional<std::vector<std::uint8_t>> ComparisonImages::pixels(const QImage& image, int width, int height) {
  if (width < 1 || height < 1 || image.isNull()) return std::nullopt;
  QImage drawn = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGBX8888);
  if (drawn.isNull()) return std::nullopt;
  std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height) * 4);
  // Rows are copied one at a time through constScanLine, so the result is tightly packed whatever
  // row stride the image uses.
  for (int y = 0; y < height; ++y)
    std::memcpy(out.data() + std::size_t(y) * std::size_t(width) * 4, drawn.constScanLine(y), std::size_t(width) * 4);
  return out;
}

std::optional<ComparisonImages::Difference> ComparisonImages::difference(std::int64_t gain) const {
  // The original sets the size for both buffers, so a copy with smaller dimensions is stretched
  // and one index means the same place in each.
  int w = original.width(), h = original.height();
  auto a = pixels(original, w, h);
  auto b = a ? pixels(compressed, w, h) : std::nullopt;
  if (!a || !b) return std::nullopt;
  std::int64_t g = std::max<std::int64_t>(gain, 0);
  QImage image(w, h, QImage::Format_RGBX8888);
  if (image.isNull()) return std::nullopt;
  // Sets the fourth byte of each pixel to 255, as RGBX8888 expects; the loop below skips that
  // byte.
  image.fill(Qt::white);
  std::uint64_t sum = 0;
  for (int y = 0; y < h; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < w * 4; ++x) {
      if (x % 4 == 3) continue;
      std::size_t i = std::size_t(y) * std::size_t(w) * 4 + std::size_t(x);
      int d = std::abs(int((*a)[i]) - int((*b)[i]));
      sum += std::uint64_t(d);
      // Gain is capped at 256 because a change of 1 already reaches 255 there. A change of 3 at
      // gain 10 is drawn as 30.
      line[x] = uchar(std::min<std::int64_t>(std::int64_t(d) * std::min<std::int64_t>(g, 256), 255));
    }
  }
  double channels = double(std::max<std::int64_t>(std::int64_t(w) * h * 3, 1));
  // The mean uses the changes before gain, so it doesn't vary with the gain chosen for the
  // picture.
  return Difference{image, double(sum) / channels / 255.0, gain};
}

}  // namespace pictrove::engine
