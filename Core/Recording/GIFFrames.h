#pragma once
// The frames of an animated GIF made from a movie: their size, the movie
// times they are taken at and how long each one shows.
#include <cstdint>
#include <vector>

#include "Core/Base/Geometry.h"
#include "Core/Recording/OutputSize.h"

namespace pictrove::GIFFrames {

// Whole pixels, never enlarged, the longer side at most `maximumLongSide`,
// each side at least 1.
OutputSize outputSize(Size source, std::int64_t maximumLongSide);

// i / rate for floor(duration × rate) frames, at least one; a rate below 1
// counts as 1 and a negative or unusable duration as 0.
std::vector<double> frameTimes(double duration, double frameRate);

// How long each of `count` frames shows, in the GIF's whole centiseconds:
// frame i ends at 100 × (i + 1) / rate rounded up, so the delays add up to
// the movie's time instead of drifting (15 fps: 7, 7, 6, 7, 7, 6 ...).
std::vector<int> delays(std::size_t count, double frameRate);

}  // namespace pictrove::GIFFrames
