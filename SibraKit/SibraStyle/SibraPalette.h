/*
 * Holds each colour as a compile-time pair, light value first and dark value second. Users take a
 * QColor through current(), which asks the application's palette at that moment, so a colour
 * already taken doesn't change when the appearance does.
 */
#pragma once
// The in-house libraries' colours: the application's sixteen with the same
// values, and sidebar, daylight, blossom and blossomSoft.
#include "SibraKit/SibraStyle/AdaptiveColor.h"

namespace pictrove::SibraPalette {

inline constexpr AdaptiveColor canvas{0xEDF2E5, 0x172D25};
inline constexpr AdaptiveColor sidebar{0xDCE5D2, 0x10221B};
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
// One light value for both appearances, as action is dark in both; accent turns light in the dark
// one, so accentInk turns dark there.
inline constexpr AdaptiveColor actionInk{0xF7F8EF, 0xF7F8EF};
inline constexpr AdaptiveColor daylight{0xC8BC8D, 0xA89963};
inline constexpr AdaptiveColor leaf{0x57794F, 0xB5D39B};
inline constexpr AdaptiveColor blossom{0xB96868, 0xCC999C};
inline constexpr AdaptiveColor blossomSoft{0xEAD3CF, 0x513A3C};
inline constexpr AdaptiveColor warning{0x795D2D, 0xE1C58D};
inline constexpr AdaptiveColor danger{0xA42D29, 0xF87171};
inline constexpr AdaptiveColor accentInk{0xF7F8EF, 0x213A2B};

}  // namespace pictrove::SibraPalette
