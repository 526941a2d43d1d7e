/*
 * Renders folded steps as text for people: a suggested title, a plain list, and a full Markdown
 * report. The plain list takes each line from the step itself, while the Markdown builders wrap
 * recorded text in escape or code before adding their own markup. Each builder collects lines in a
 * vector and joins them at the end, so the separators are placed in one spot.
 */
#include "Core/Repro/ReproReport.h"

#include <map>

#include "Core/Repro/ReproMarkdown.h"
#include "Core/Repro/ReproTime.h"

namespace pictrove::ReproReport {

namespace {

std::string spaced(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? " " : "") + texts[i];
  return out;
}

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

std::string suggestedTitle(const ReproSteps& steps) {
  // The map sorts by name, so this list separately keeps the order in which applications first
  // appear.
  std::vector<std::string> order;
  std::map<std::string, int> counts;
  for (const ReproStep& step : steps.steps) {
    if (!step.app || step.app->empty()) continue;
    if (counts[*step.app]++ == 0) order.push_back(*step.app);
  }
  const std::string* chosen = nullptr;
  // The strict comparison keeps the earlier name on a tie: with two steps in TextEdit and then two
  // in Safari, TextEdit is chosen. The pointer stays valid because the vector no longer grows.
  for (const std::string& name : order)
    if (!chosen || counts[name] > counts[*chosen]) chosen = &name;
  return chosen ? "Problem in " + *chosen : "Problem found in a recording";
}

std::string stepsText(const ReproSteps& steps) {
  std::vector<std::string> lines;
  if (!steps.intro.empty()) lines.push_back("Before the first step: " + inQuotes(spaced(steps.intro)));
  // An introduction can exist without steps, so both lines may appear together.
  if (steps.isEmpty()) lines.push_back("No clicks or shortcuts were recorded.");
  for (std::size_t i = 0; i < steps.steps.size(); ++i) {
    const ReproStep& step = steps.steps[i];
    lines.push_back(step.line(static_cast<int>(i + 1)));
    if (!step.said.empty()) lines.push_back("   Said: " + inQuotes(spaced(step.said)));
  }
  return joined(lines);
}

std::vector<std::string> markdownSteps(const ReproSteps& steps) {
  using ReproMarkdown::escape;
  std::vector<std::string> lines;
  if (!steps.intro.empty()) {
    // Only the spoken text is escaped; the quotes and the label are added around the result.
    lines.push_back("Said before the first step: " + inQuotes(escape(spaced(steps.intro))));
    // The empty line ends the paragraph, so the numbered list starts as a block of its own.
    lines.emplace_back();
  }
  if (steps.isEmpty()) lines.emplace_back("<!-- No clicks or shortcuts were recorded. Write the steps here. -->");
  for (std::size_t i = 0; i < steps.steps.size(); ++i) {
    const ReproStep& step = steps.steps[i];
    lines.push_back(std::to_string(i + 1) + ". " + escape(step.text()) + " (" + ReproTime::text(step.time) + ")");
    if (!step.said.empty()) lines.push_back("   - Said: " + inQuotes(escape(spaced(step.said))));
  }
  return lines;
}

std::string recordingLine(const ReproDocument& document) {
  std::string line = "Recording: " + ReproMarkdown::code(document.recordingName);
  // A recording without a known duration gets no parentheses at all, rather than a zero time.
  if (document.duration) line += " (" + ReproTime::text(*document.duration) + ")";
  return line;
}

std::string markdown(const ReproDocument& document) {
  using ReproMarkdown::escape;
  std::vector<std::string> lines{"# " + escape(document.heading()), "", "## Environment", ""};
  for (const std::string& e : document.environment()) lines.push_back("- " + escape(e));
  for (const char* l : {"", "## Steps to reproduce", ""}) lines.emplace_back(l);
  for (std::string& l : markdownSteps(document.steps)) lines.push_back(std::move(l));
  for (const char* l : {"", "## Expected", "", "<!-- What should happen? -->", "", "## Actual", "",
                        "<!-- What happens instead? -->", "", "## Attachments to add", ""})
    lines.emplace_back(l);
  lines.push_back("- " + recordingLine(document));
  // Without key frames the attachment list ends at the recording.
  if (!document.keyFrames.empty()) {
    std::string names;
    for (std::size_t i = 0; i < document.keyFrames.size(); ++i)
      names += (i ? ", " : "") + ReproMarkdown::code(document.keyFrames[i]);
    lines.push_back("- Key frames, one per step: " + names);
  }
  // Joining puts line feeds only between lines, so the final one is added here.
  return joined(lines) + "\n";
}

}  // namespace pictrove::ReproReport
