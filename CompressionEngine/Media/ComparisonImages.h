#pragma once
// A source image and its compressed copy decoded at one display size, and
// the picture of where and how much the copy changed the pixels.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <QImage>

#include "CompressionEngine/Media/EngineFailure.h"

namespace pictrove::engine {

struct ComparisonImages {
  static constexpr int maximumPixelSize = 4096;

  struct Difference {
    QImage image;           // black where nothing changed
    double meanChange = 0;  // per colour channel, 0 to 1
    std::int64_t gain = 1;
  };

  QImage original;
  QImage compressed;

  // Both files upright at a long edge of at most `longEdge` (1 … 4096);
  // unreadableImage when either can't be decoded.
  static Outcome<ComparisonImages> load(const std::filesystem::path& original, const std::filesystem::path& compressed,
                                        int longEdge);
  // Upright, never larger than `maxPixelSize` on its long edge; nothing when
  // the file isn't an image.
  static std::optional<QImage> decode(const std::filesystem::path& file, int maxPixelSize);
  // Red, green, blue and a skipped byte per pixel, the image stretched to
  // width × height.
  static std::optional<std::vector<std::uint8_t>> pixels(const QImage& image, int width, int height);

  // Each channel's change times `gain`, clipped; nothing when no bitmap can
  // be made.
  std::optional<Difference> difference(std::int64_t gain) const;
};

}  // namespace pictrove::engine
