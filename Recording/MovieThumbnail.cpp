/*
 * Asks a movie for its picture at time zero, scaled down in proportion to fit a bound.
 */
#include "Recording/MovieThumbnail.h"

#include <algorithm>
#include <cmath>

#include "Recording/MovieFrames.h"

namespace pictrove::MovieThumbnail {

std::optional<QImage> firstFrame(const std::filesystem::path& movie, int maxSide) {
  auto opened = MovieFrames::open(movie);
  auto* frames = std::get_if<std::unique_ptr<MovieFrames>>(&opened);
  if (frames == nullptr) return std::nullopt;
  Size shown = (*frames)->shownSize();
  if (!(shown.width > 0 && shown.height > 0)) return std::nullopt;
  // Never above 1, so small movies aren't enlarged: 3840 × 2160 with `maxSide` 320 gives 1/12,
  // thus 320 × 180.
  double factor = std::min(1.0, static_cast<double>(maxSide) / std::max(shown.width, shown.height));
  int width = std::max(1, static_cast<int>(std::lround(shown.width * factor)));
  int height = std::max(1, static_cast<int>(std::lround(shown.height * factor)));
  return (*frames)->at(0, width, height);
}

}  // namespace pictrove::MovieThumbnail
