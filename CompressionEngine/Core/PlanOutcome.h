#pragma once
#include <cstdint>

namespace pictrove::engine {

// What a plan expects of its goal.
struct PlanOutcome {
  enum class Kind {
    tooSmall,     // even the lowest bit rate misses the target; `minimumBytes` could be met
    fits,
    alreadyFits,  // size target: the source is no larger than it
    mayGrow,      // quality target: the output may come out larger than its source
  };

  Kind kind = Kind::fits;
  std::int64_t minimumBytes = 0;  // tooSmall

  static PlanOutcome tooSmall(std::int64_t minimumBytes) { return {Kind::tooSmall, minimumBytes}; }
  static PlanOutcome of(Kind kind) { return {kind, 0}; }

  friend bool operator==(const PlanOutcome& a, const PlanOutcome& b) {
    return a.kind == b.kind && (a.kind != Kind::tooSmall || a.minimumBytes == b.minimumBytes);
  }
};

}  // namespace pictrove::engine
