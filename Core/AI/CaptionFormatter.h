#pragma once
// Caption cues written as WebVTT or SubRip files, and plain transcripts. The
// reader of those files, `CaptionFormatter::cues`, comes with this header.
#include <string>
#include <string_view>
#include <vector>

#include "Core/AI/CaptionCue.h"
#include "Core/AI/CaptionFormat.h"
#include "Core/Repro/CaptionFileReader.h"

namespace pictrove::CaptionFormatter {

// "HH:MM:SS" then the separator and three digits of milliseconds, rounded
// half up; negative times count as zero.
std::string timestamp(double seconds, char separator);

// Cue text is escaped, so no line reads as markup or as a timing line.
std::string vtt(const std::vector<CaptionCue>& cues);
// Numbered cues; SubRip has no escapes, so text goes out as it is.
std::string srt(const std::vector<CaptionCue>& cues);
std::string file(const std::vector<CaptionCue>& cues, CaptionFormat format);

// Paragraphs of cue texts: a gap of 2 seconds or more between neighbours
// starts a new one, and an empty line separates them.
std::string transcript(const std::vector<CaptionCue>& cues);

// All caption text of a WebVTT or SubRip file on one line.
std::string transcript(std::string_view fromCaptionFile);

}  // namespace pictrove::CaptionFormatter
