#pragma once
// The application's colours: the sixteen it shares, value for value, with the
// in-house libraries' palette, each following the light or dark appearance.
#include "SibraKit/SibraStyle/AdaptiveColor.h"
#include "SibraKit/SibraStyle/SibraPalette.h"

namespace pictrove::MakerPalette {

inline constexpr AdaptiveColor canvas = SibraPalette::canvas;
inline constexpr AdaptiveColor paper = SibraPalette::paper;
inline constexpr AdaptiveColor raised = SibraPalette::raised;
inline constexpr AdaptiveColor row = SibraPalette::row;
inline constexpr AdaptiveColor selection = SibraPalette::selection;
inline constexpr AdaptiveColor ink = SibraPalette::ink;
inline constexpr AdaptiveColor body = SibraPalette::body;
inline constexpr AdaptiveColor muted = SibraPalette::muted;
inline constexpr AdaptiveColor rule = SibraPalette::rule;
inline constexpr AdaptiveColor accent = SibraPalette::accent;
inline constexpr AdaptiveColor action = SibraPalette::action;
inline constexpr AdaptiveColor actionInk = SibraPalette::actionInk;
inline constexpr AdaptiveColor leaf = SibraPalette::leaf;
inline constexpr AdaptiveColor warning = SibraPalette::warning;
inline constexpr AdaptiveColor danger = SibraPalette::danger;
inline constexpr AdaptiveColor accentInk = SibraPalette::accentInk;

// Whether the application's palette is a dark one (light text on a dark window).
inline bool isDarkAppearance() { return pictrove::isDarkAppearance(); }

}  // namespace pictrove::MakerPalette
