/*
 * Turns a GIF preset into its size, frame rate, file name and summary. The preset sets upper
 * limits that the source can only lower: a small picture is not enlarged, and a slower movie keeps
 * its own rate.
 */
#include "Core/Recording/GIFPreset.h"

#include <algorithm>
#include <cmath>

#include "Core/Recording/GIFFrames.h"

namespace pictrove {

// These numbers repeat those in `longSide` and `frameRate`, so they must change together.
std::string_view title(GIFPreset preset) {
  switch (preset) {
    case GIFPreset::small: return "Small (480 px, 10 fps)";
    case GIFPreset::medium: return "Medium (720 px, 15 fps)";
    case GIFPreset::large: return "Large (1080 px, 20 fps)";
  }
  return {};
}

std::int64_t longSide(GIFPreset preset) {
  switch (preset) {
    case GIFPreset::small: return 480;
    case GIFPreset::medium: return 720;
    case GIFPreset::large: return 1080;
  }
  return 720;
}

double frameRate(GIFPreset preset) {
  switch (preset) {
    case GIFPreset::small: return 10;
    case GIFPreset::medium: return 15;
    case GIFPreset::large: return 20;
  }
  return 15;
}

std::string fileBaseName(GIFPreset preset, std::string_view base) {
  return std::string(base) + " " + std::string(toString(preset));
}

OutputSize outputSize(GIFPreset preset, Size source) { return GIFFrames::outputSize(source, longSide(preset)); }

double frameRate(GIFPreset preset, std::optional<double> sourceFrameRate) {
  double rate = frameRate(preset);
  // Source rates that are absent, not finite or below 1 are ignored. Medium gives 12 for a 12 fps
  // source and stays at 15 for 30 fps.
  if (sourceFrameRate && std::isfinite(*sourceFrameRate) && *sourceFrameRate >= 1)
    rate = std::min(rate, *sourceFrameRate);
  // The present presets already stay within 1 to 20 here, so the clamp would act only on a new
  // one.
  return std::clamp(rate, 1.0, 50.0);
}

std::string summary(GIFPreset preset, Size source, std::optional<double> sourceFrameRate) {
  return outputSize(preset, source).summary(frameRate(preset, sourceFrameRate));
}

}  // namespace pictrove
