#pragma once
// Timed words from speech recognition grouped into caption cues of at most
// two short lines.
#include <vector>

#include "Core/AI/CaptionCue.h"
#include "Core/AI/TimedText.h"

namespace pictrove::CaptionBuilder {

inline constexpr std::size_t lineLength = 42;  // characters a line
inline constexpr std::size_t cueLength = 2 * lineLength;  // unless one word is longer
inline constexpr double maximumDuration = 6.0;  // seconds a cue may last
inline constexpr double pause = 1.0;            // seconds of silence that start a new cue

// The cues of the timed texts, given in any order. A word ending in ".", "?"
// or "!" ends its cue. A cue never ends before its start nor after the next
// cue's start.
std::vector<CaptionCue> cues(const std::vector<TimedText>& from);

}  // namespace pictrove::CaptionBuilder
