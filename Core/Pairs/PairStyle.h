#pragma once
#include <array>

namespace pictrove::PairStyle {

// Fixed sRGB colours (red, green, blue, 0…1) of the pair image.
using Color = std::array<double, 3>;

constexpr Color rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

inline constexpr Color canvas = rgb(237, 242, 229);
inline constexpr Color paper = rgb(247, 246, 240);
inline constexpr Color ink = rgb(33, 58, 43);
inline constexpr Color accent = rgb(56, 101, 69);
inline constexpr Color accentInk = rgb(247, 248, 239);
inline constexpr Color rule = rgb(209, 214, 202);

// Seconds each frame of the alternating GIF stays.
inline constexpr double gifFrameDelay = 1.2;

}  // namespace pictrove::PairStyle
