/*
 * Builds the report's steps from the event log and the captions, and picks video times for their
 * pictures. Events are sorted and folded first, then trailing shortcuts are dropped and the list
 * is capped, and only then are captions attached, so speech goes to steps that remain.
 */
#include "Core/Repro/ReproStepBuilder.h"

#include <algorithm>
#include <limits>

#include "Core/Base/Unicode.h"

namespace pictrove::ReproStepBuilder {

namespace {

// A cue said up to this long before a step still belongs to it.
constexpr double captionLead = 0.5;

std::vector<ReproStep> foldedSteps(const ReproLog& log) {
  std::vector<const ReproEvent*> events;
  for (const auto& e : log.events) events.push_back(&e);
  // A stable sort keeps events with equal times in log order. Folding needs time order because it
  // compares each event only with the step before it.
  std::stable_sort(events.begin(), events.end(), [](const ReproEvent* a, const ReproEvent* b) { return a->time < b->time; });

  std::vector<ReproStep> out;
  double previous = -std::numeric_limits<double>::infinity();
  for (const ReproEvent* event : events) {
    ReproStep step(*event);
    const double gap = event->time - previous;
    // Updated for folded events too, so the gap runs from the latest event and not from the step's
    // start: equal presses at 0, 1.4 and 2.8 seconds become one step with three repeats.
    previous = event->time;
    if (!out.empty()) {
      ReproStep& last = out.back();
      // The first half of a double click was already logged as a single click, so that step is
      // upgraded instead of a second one being added.
      if (step.action == ReproStep::Action::doubleClick && last.repeats == 1 &&
          (last.action == ReproStep::Action::click || last.action == ReproStep::Action::doubleClick) &&
          gap <= doubleClickInterval && last.samePlace(step)) {
        last.action = ReproStep::Action::doubleClick;
        continue;
      }
      if (last.sameTarget(step) && gap <= repeatInterval) {
        ++last.repeats;
        continue;
      }
    }
    out.push_back(std::move(step));
  }
  return out;
}

}  // namespace

ReproSteps steps(const ReproLog& log, const std::vector<CaptionCue>& captions,
                 const std::set<std::string>& droppingTrailing) {
  ReproSteps result;
  result.steps = foldedSteps(log);
  auto& list = result.steps;

  while (!list.empty() && list.back().action == ReproStep::Action::key && list.back().keys &&
         droppingTrailing.count(*list.back().keys) > 0)
    list.pop_back();
  // Capping comes after the trailing keys are removed; otherwise the cut could hide them from the
  // loop above.
  if (list.size() > maximumSteps) list.resize(maximumSteps);

  std::vector<const CaptionCue*> cues;
  for (const auto& c : captions) cues.push_back(&c);
  std::stable_sort(cues.begin(), cues.end(), [](const CaptionCue* a, const CaptionCue* b) { return a->start < b->start; });
  for (const CaptionCue* cue : cues) {
    std::string joined;
    for (std::size_t i = 0; i < cue->lines.size(); ++i) joined += (i ? " " : "") + cue->lines[i];
    std::string text = Unicode::trimmed(joined);
    if (text.empty()) continue;
    // Searching from the back finds the latest step that fits. With steps at 4 and 10 seconds, a
    // cue at 9.6 belongs to the second and one at 9.4 to the first.
    auto owner = std::find_if(list.rbegin(), list.rend(),
                              [&](const ReproStep& s) { return s.time <= cue->start + captionLead; });
    if (owner == list.rend())
      result.intro.push_back(std::move(text));
    else
      owner->said.push_back(std::move(text));
  }
  return result;
}

std::vector<double> keyFrameTimes(const ReproSteps& steps, double duration, double after, std::size_t limit) {
  // A video shorter than 0.1 seconds gives 0, never a negative time.
  const double lastUsable = duration - 0.1 > 0 ? duration - 0.1 : 0;
  std::vector<double> out;
  for (std::size_t i = 0; i < steps.steps.size() && i < limit; ++i)
    out.push_back(std::min(steps.steps[i].time + after, lastUsable));
  return out;
}

}  // namespace pictrove::ReproStepBuilder
