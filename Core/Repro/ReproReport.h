#pragma once
#include <string>
#include <vector>

#include "Core/Repro/ReproDocument.h"
#include "Core/Repro/ReproSteps.h"

namespace pictrove::ReproReport {

// "Problem in " + the application most steps name, or a generic title.
std::string suggestedTitle(const ReproSteps& steps);

// The numbered steps as plain text, without a final line feed.
std::string stepsText(const ReproSteps& steps);

// The Markdown bug report, ending with one line feed.
std::string markdown(const ReproDocument& document);

// The Markdown lines of the steps.
std::vector<std::string> markdownSteps(const ReproSteps& steps);

// "Recording: `name.mp4` (1:15)".
std::string recordingLine(const ReproDocument& document);

// Lines joined with line feeds.
std::string joined(const std::vector<std::string>& lines);

}  // namespace pictrove::ReproReport
