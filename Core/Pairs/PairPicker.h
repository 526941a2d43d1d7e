#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "Core/Agents/AgentCaptureLabel.h"
#include "Core/History/HistoryEntry.h"

namespace pictrove::PairPicker {

// The label a capture carries, read by the caller (none for no label).
using LabelOf = std::function<std::optional<AgentCaptureLabel>(const HistoryEntry&)>;

struct Pair {
  HistoryEntry before;
  HistoryEntry after;
  friend bool operator==(const Pair&, const Pair&) = default;
};

// Only screenshots count; recordings are skipped.
std::optional<HistoryEntry> newest(AgentCaptureLabel label, const std::vector<HistoryEntry>& entries,
                                   const LabelOf& labelOf);

// The newest labelled before and after; else the two newest screenshots, the
// older one before.
std::optional<Pair> lastPair(const std::vector<HistoryEntry>& entries, const LabelOf& labelOf);

// Labels decide the roles; without them the older capture comes first.
Pair ordered(const HistoryEntry& first, const HistoryEntry& second, const LabelOf& labelOf);

}  // namespace pictrove::PairPicker
