/*
 * Turns a source image and the chosen settings into encoder inputs: an output format, a quality
 * and a long edge. The template search in the header drives the limit case and calls nextEdge
 * after each edge that misses. qualityAttempt serves the quality goal with a single attempt and no
 * search. Lossy formats are shrunk through quality first, png through its dimensions alone.
 */
#include "CompressionEngine/Core/ImagePlanner.h"

#include <algorithm>
#include <cmath>

#include "CompressionEngine/Core/OutputNaming.h"

namespace pictrove::engine {

namespace ImagePlanner {

ImageOutputFormat outputFormat(const ImageSourceInfo& info, ImageFormatChoice choice) {
  switch (choice) {
    case ImageFormatChoice::jpeg: return ImageOutputFormat::jpeg;
    case ImageFormatChoice::heic: return ImageOutputFormat::heic;
    case ImageFormatChoice::png: return ImageOutputFormat::png;
    case ImageFormatChoice::original: break;
  }
  switch (info.format) {
    case ImageSourceFormat::jpeg: return ImageOutputFormat::jpeg;
    case ImageSourceFormat::heic:
    case ImageSourceFormat::raw: return ImageOutputFormat::heic;
    case ImageSourceFormat::png: return ImageOutputFormat::png;
    // JPEG has no alpha channel, so an unlisted format with transparency goes to png.
    case ImageSourceFormat::other: return info.hasAlpha ? ImageOutputFormat::png : ImageOutputFormat::jpeg;
  }
  return ImageOutputFormat::jpeg;
}

double quality(QualityMode mode) {
  switch (mode) {
    case QualityMode::better: return 0.85;
    case QualityMode::balanced: return 0.72;
    case QualityMode::smaller: return 0.55;
  }
  return 0.72;
}

ImageAttempt qualityAttempt(const ImageSourceInfo& info, QualityMode mode, ImageOutputFormat format) {
  if (format != ImageOutputFormat::png) return {quality(mode), info.longEdge()};
  double factor = mode == QualityMode::better ? 1.0 : mode == QualityMode::balanced ? 0.75 : 0.5;
  // A 1000 pixel edge at balanced gives 750; a 500 pixel edge at smaller gives 250, which is
  // raised to 320.
  return {1.0, std::max<std::int64_t>(minimumLongEdge, std::int64_t(double(info.longEdge()) * factor))};
}

std::int64_t minimumBytes(const ImageSourceInfo& info, ImageOutputFormat format) {
  if (format != ImageOutputFormat::png) return smallestLossyBytes;
  std::int64_t longEdge = info.longEdge();
  std::int64_t shortEdge = std::min(info.width, info.height);
  std::int64_t l = std::min(longEdge, minimumLongEdge);
  // The short edge once the long edge is cut to 320, rounded up: 4000 by 3000 gives 240. Without
  // alpha that is 320 * 240 * 3 = 230400 raw bytes, and a twentieth plus 16000 on top makes
  // 257920.
  auto s = std::int64_t(std::ceil(double(shortEdge) * double(l) / std::max(double(longEdge), 1.0)));
  std::int64_t pixels = s > 1 ? l * s : l;
  std::int64_t raw = pixels * (info.hasAlpha ? 4 : 3);
  return std::max(raw + raw / 20 + 16000, smallestLossyBytes);
}

std::int64_t nextEdge(std::int64_t edge, std::int64_t limit, std::int64_t bytes) {
  // Bytes grow roughly with the pixel count, the square of the edge, hence the root; the 0.95
  // leaves a margin. An edge of 4000 that gave 4000000 bytes against a limit of 1000000 goes to
  // 1900.
  double scale = std::sqrt(std::max(double(limit), 0.0) / double(std::max<std::int64_t>(bytes, 1)));
  double next = scale * double(edge) * 0.95;
  std::int64_t n = std::isfinite(next) && next < double(edge) ? std::int64_t(next) : edge - 1;
  // Above the floor each step loses at least one pixel, so the search moves on even when the
  // estimate barely shrinks.
  n = std::min(n, edge - 1);
  return std::max(n, minimumLongEdge);
}

}  // namespace ImagePlanner

std::string OutputNaming::fileName(std::string_view original, ImageOutputFormat format) {
  return baseName(original, "Photo") + " compressed." + std::string(fileExtension(format));
}

}  // namespace pictrove::engine
