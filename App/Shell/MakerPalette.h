#pragma once
// The application's colours, each with a light and a dark value (0xRRGGBB,
// opaque) that follow the appearance the surface is drawn in.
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
};

namespace MakerPalette {

inline constexpr AdaptiveColor canvas{0xEDF2E5, 0x172D25};
inline constexpr AdaptiveColor paper{0xF7F6F0, 0x25312B};
inline constexpr AdaptiveColor raised{0xEAECE4, 0x2D3932};
inline constexpr AdaptiveColor row{0xF8FAF2, 0x284336};
inline constexpr AdaptiveColor selection{0xC5D6B8, 0x34513D};
inline constexpr AdaptiveColor ink{0x213A2B, 0xEEF3E1};
inline constexpr AdaptiveColor body{0x3E573E, 0xD4DFC8};
inline constexpr AdaptiveColor muted{0x54674F, 0xB7C9B5};
inline constexpr AdaptiveColor rule{0xD1D6CA, 0x435148};
inline constexpr AdaptiveColor accent{0x386545, 0xB5D39B};
inline constexpr AdaptiveColor action{0x386545, 0x476C4E};
inline constexpr AdaptiveColor actionInk{0xF7F8EF, 0xF7F8EF};
inline constexpr AdaptiveColor leaf{0x57794F, 0xB5D39B};
inline constexpr AdaptiveColor warning{0x795D2D, 0xE1C58D};
inline constexpr AdaptiveColor danger{0xA42D29, 0xF87171};
inline constexpr AdaptiveColor accentInk{0xF7F8EF, 0x213A2B};

// Whether the application's palette is a dark one (light text on a dark window).
bool isDarkAppearance();

}  // namespace MakerPalette
}  // namespace pictrove
