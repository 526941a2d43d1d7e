/*
 * Chooses which captures form a before-and-after pair, and which one takes which role. The history
 * is reduced to screenshots and sorted by date, so the first entry with a wanted label is the
 * newest. Labels come from the caller's function, and dates decide where labels do not.
 */
#include "Core/Pairs/PairPicker.h"

#include <algorithm>

namespace pictrove::PairPicker {

namespace {

// Screenshots, newest first; equal dates keep their order.
std::vector<const HistoryEntry*> screenshotsNewestFirst(const std::vector<HistoryEntry>& entries) {
  // The pointers lead into the caller's vector and hold only while it is unchanged, so the public
  // functions return copies.
  std::vector<const HistoryEntry*> out;
  for (const auto& entry : entries)
    if (entry.kind == CaptureKind::screenshot) out.push_back(&entry);
  std::stable_sort(out.begin(), out.end(), [](const HistoryEntry* a, const HistoryEntry* b) { return a->date > b->date; });
  return out;
}

const HistoryEntry* newestLabelled(const std::vector<const HistoryEntry*>& screenshots, AgentCaptureLabel label,
                                   const LabelOf& labelOf) {
  for (const auto* entry : screenshots)
    if (labelOf(*entry) == label) return entry;
  return nullptr;
}

}  // namespace

std::optional<HistoryEntry> newest(AgentCaptureLabel label, const std::vector<HistoryEntry>& entries,
                                   const LabelOf& labelOf) {
  const auto* found = newestLabelled(screenshotsNewestFirst(entries), label, labelOf);
  if (!found) return std::nullopt;
  return *found;
}

std::optional<Pair> lastPair(const std::vector<HistoryEntry>& entries, const LabelOf& labelOf) {
  auto screenshots = screenshotsNewestFirst(entries);
  const auto* before = newestLabelled(screenshots, AgentCaptureLabel::before, labelOf);
  const auto* after = newestLabelled(screenshots, AgentCaptureLabel::after, labelOf);
  // Differing ids keep a capture from being paired with itself.
  if (before && after && before->id != after->id) return Pair{*before, *after};
  // Also reached when only one label was found. The list is newest first, so index 1 is the older
  // one and becomes the before.
  if (screenshots.size() >= 2) return Pair{*screenshots[1], *screenshots[0]};
  return std::nullopt;
}

Pair ordered(const HistoryEntry& first, const HistoryEntry& second, const LabelOf& labelOf) {
  auto firstLabel = labelOf(first), secondLabel = labelOf(second);
  // One label is enough: a second capture labelled before goes first, whatever the dates say.
  if (firstLabel == AgentCaptureLabel::after || secondLabel == AgentCaptureLabel::before) return {second, first};
  if (firstLabel == AgentCaptureLabel::before || secondLabel == AgentCaptureLabel::after) return {first, second};
  // Equal dates keep the order given.
  if (second.date < first.date) return {second, first};
  return {first, second};
}

}  // namespace pictrove::PairPicker
