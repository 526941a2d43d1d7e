#pragma once
// Reading WebVTT and SubRip caption files back into cues, for the repro
// steps. The writers of those files live with the captions.
#include <string_view>
#include <vector>

#include "Core/AI/CaptionCue.h"

namespace pictrove::CaptionFormatter {

// The cues of a caption file of either format, in file order. Headers, notes,
// cue numbers and cues with unreadable timing lines are skipped.
std::vector<CaptionCue> cues(std::string_view fromCaptionFile);

}  // namespace pictrove::CaptionFormatter
