#pragma once
#include <optional>

namespace pictrove::engine {

struct CompressionRecord;

// Whether records are kept at all, and whether they keep the place and the
// camera facts.
struct HistoryPolicy {
  bool collects = true;
  bool syncs = true;
  bool includesLocation = false;
  bool includesCaptureDetails = true;

  static HistoryPolicy recommended() { return {}; }

  // The record as it may be kept, or nothing.
  std::optional<CompressionRecord> admit(const CompressionRecord& record) const;

  friend bool operator==(const HistoryPolicy&, const HistoryPolicy&) = default;
};

}  // namespace pictrove::engine
