/*
 * Works out a GIF's pixel size, the movie time of each frame and how long each one shows.
 * `frameTimes` and `delays` treat the rate alike, so they describe the same frames when given the
 * same rate and the number of times as `count`.
 */
#include "Core/Recording/GIFFrames.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/Saturating.h"

namespace pictrove::GIFFrames {

namespace {

// 0.5, NaN and infinity all give 1, so the divisions by the rate are never by zero.
double usableRate(double frameRate) { return std::isfinite(frameRate) && frameRate > 1 ? frameRate : 1; }

}  // namespace

OutputSize outputSize(Size source, std::int64_t maximumLongSide) {
  std::int64_t w = std::max<std::int64_t>(Saturating::rounded(source.width), 1);
  std::int64_t h = std::max<std::int64_t>(Saturating::rounded(source.height), 1);
  double scale = std::min(1.0, static_cast<double>(maximumLongSide) / static_cast<double>(std::max(w, h)));
  // A thin side could round to 0: 4000 x 2 limited to 480 is 0.24 high, raised to 1.
  return {std::max<std::int64_t>(Saturating::rounded(static_cast<double>(w) * scale), 1),
          std::max<std::int64_t>(Saturating::rounded(static_cast<double>(h) * scale), 1)};
}

std::vector<double> frameTimes(double duration, double frameRate) {
  double rate = usableRate(frameRate);
  double seconds = std::isfinite(duration) && duration > 0 ? duration : 0;
  // A hair of slack so that 3 s at 15 fps is 45 frames, not 44.
  std::int64_t count = std::max<std::int64_t>(Saturating::floored(seconds * rate + 1e-9), 1);
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) times.push_back(static_cast<double>(i) / rate);
  return times;
}

std::vector<int> delays(std::size_t count, double frameRate) {
  double rate = usableRate(frameRate);
  auto endOf = [rate](std::size_t frame) {
    // At 15 fps the ends are 7, 14 and 20. The slack keeps floating-point error from pushing an
    // exact 20 up to 21.
    return static_cast<int>(std::ceil(100.0 * static_cast<double>(frame) / rate - 1e-9));
  };
  std::vector<int> result;
  result.reserve(count);
  // Above 100 fps two ends can coincide; the delay is then 1 and the total outlasts the movie.
  for (std::size_t i = 0; i < count; ++i) result.push_back(std::max(endOf(i + 1) - endOf(i), 1));
  return result;
}

}  // namespace pictrove::GIFFrames
