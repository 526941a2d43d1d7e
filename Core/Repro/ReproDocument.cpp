/*
 * Derives the texts that exports share from the document's log, steps and title. Dates pass
 * through formatted(), so they are shown in the document's own time zone.
 */
#include "Core/Repro/ReproDocument.h"

#include <algorithm>

#include "Core/Repro/ReproReport.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

std::string ReproDocument::heading() const {
  std::string trimmed = Unicode::trimmed(title);
  return trimmed.empty() ? ReproReport::suggestedTitle(steps) : trimmed;
}

std::vector<std::string> ReproDocument::environment() const {
  // The system line is the name and version the log holds, as it stands.
  std::vector<std::string> lines{log.macOS};
  for (const ReproApp& app : log.apps) {
    // Only names are compared, so logged applications that share a name but differ in bundle ID
    // are all listed once a step names them.
    bool named = std::any_of(steps.steps.begin(), steps.steps.end(),
                             [&](const ReproStep& s) { return s.app == app.name; });
    if (named) lines.push_back(app.version ? app.name + " " + *app.version : app.name);
  }
  lines.push_back("Recorded with " + log.recorder + " on " + formatted(log.startedAt, "yyyy-MM-dd 'at' HH:mm"));
  return lines;
}

std::string ReproDocument::formatted(Date date, std::string_view format) const {
  return timeZone.format(date, format);
}

}  // namespace pictrove
