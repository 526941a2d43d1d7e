#pragma once
// The value types the compression statistics hand out.
#include <cstdint>
#include <string>

#include "Core/Base/Date.h"

namespace pictrove::engine {

// One period of the savings timeline.
struct TimeBucket {
  Date start;
  std::int64_t files = 0;
  std::int64_t inputBytes = 0;
  std::int64_t outputBytes = 0;
  std::int64_t savedBytes = 0;
  std::int64_t cumulativeSaved = 0;  // this bucket's savings and every earlier one's

  friend bool operator==(const TimeBucket&, const TimeBucket&) = default;
};

// The records of one group: a kind, format, camera or place.
struct Breakdown {
  std::string label;
  std::int64_t files = 0;
  std::int64_t inputBytes = 0;
  std::int64_t outputBytes = 0;
  std::int64_t savedBytes = 0;

  double reduction() const { return inputBytes <= 0 ? 0 : double(savedBytes) / double(inputBytes); }

  friend bool operator==(const Breakdown&, const Breakdown&) = default;
};

struct CountBucket {
  std::string label;
  std::int64_t count = 0;

  friend bool operator==(const CountBucket&, const CountBucket&) = default;
};

// Runs of consecutive days with at least one compression.
struct Streaks {
  std::int64_t current = 0;  // the run ending today or yesterday
  std::int64_t longest = 0;
  std::int64_t activeDays = 0;

  friend bool operator==(const Streaks&, const Streaks&) = default;
};

// How many files were of a size band before and after compression.
struct SizeBand {
  std::string label;
  std::int64_t lowerBound = 0;
  std::int64_t before = 0;
  std::int64_t after = 0;

  friend bool operator==(const SizeBand&, const SizeBand&) = default;
};

// The saved bytes counted in a familiar unit.
struct Equivalent {
  double count = 0;
  std::string unit;    // plural
  std::string symbol;  // the icon that shows the unit

  friend bool operator==(const Equivalent&, const Equivalent&) = default;
};

}  // namespace pictrove::engine
