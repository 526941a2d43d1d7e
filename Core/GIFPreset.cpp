/*
 * Gives each GIF preset its label, longest side and frame rate. The labels repeat the numbers as
 * text, so change both together.
 */
#include "Core/GIFPreset.h"

namespace pictrove {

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
  // A value outside the enumerators gets the medium size, and likewise the medium rate below.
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

}  // namespace pictrove
