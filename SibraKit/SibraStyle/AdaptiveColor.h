#pragma once
// A colour with a light and a dark value (0xRRGGBB, opaque) that follows the
// appearance the surface is drawn in: the palettes of the application and of
// the in-house libraries are made of these.
#include <cstdint>

#include <QColor>

namespace pictrove {

struct AdaptiveColor {
  std::uint32_t light;
  std::uint32_t dark;

  // The dark value only for a dark appearance.
  QColor resolved(bool darkAppearance) const {
    std::uint32_t v = darkAppearance ? dark : light;
    return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // As the application's current palette looks.
  QColor current() const;

  friend bool operator==(const AdaptiveColor&, const AdaptiveColor&) = default;
};

// Whether the application's palette is a dark one (light text on a dark window).
bool isDarkAppearance();

}  // namespace pictrove
