#pragma once

namespace pictrove::engine {

// The part of a source to keep, in seconds from its beginning.
struct TrimRange {
  static constexpr double minimumLength = 1.0;

  double start = 0;
  double end = 0;

  double length() const { return end - start < 0 ? 0 : end - start; }

  // Moved inside a source of `duration` and at least the minimum length (or
  // the whole source when that is shorter).
  TrimRange clamped(double duration) const;
  // Keeps the whole source within 50 ms at either end.
  bool coversWhole(double duration) const { return start <= 0.05 && end >= duration - 0.05; }

  friend bool operator==(const TrimRange&, const TrimRange&) = default;
};

}  // namespace pictrove::engine
