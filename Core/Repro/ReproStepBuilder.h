#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "Core/AI/CaptionCue.h"
#include "Core/Repro/ReproLog.h"
#include "Core/Repro/ReproSteps.h"

namespace pictrove::ReproStepBuilder {

inline constexpr double doubleClickInterval = 0.7;  // seconds between the presses of a double click
inline constexpr double sameSpot = 8;               // points between clicks on the same place
inline constexpr double repeatInterval = 1.5;       // seconds between repeats folded into one step
inline constexpr std::size_t maximumSteps = 200;

// Numbered steps from a log: double clicks and quick repeats folded, the
// trailing keys in `droppingTrailing` (the stop shortcut) removed, and each
// caption attached to the step it was said at.
ReproSteps steps(const ReproLog& log, const std::vector<CaptionCue>& captions,
                 const std::set<std::string>& droppingTrailing);

// One key-frame time per step (at most `limit`): the step's time plus
// `after`, held before the end of the video.
std::vector<double> keyFrameTimes(const ReproSteps& steps, double duration, double after, std::size_t limit);

}  // namespace pictrove::ReproStepBuilder
