#pragma once
// A new history limit typed or picked in Settings: stored at once when it
// deletes nothing, otherwise asked about first.
#include <cstddef>
#include <cstdint>

namespace pictrove {

struct CapturePreferences;

struct HistoryLimitRequest {
  // The limit to store or to ask about, at least 1.
  std::int64_t limit = 1;
  // Whether the person is asked first: the limit would delete captures.
  bool asks = false;

  // `requested` raised to 1. Leaving Unlimited, or lowering the stored limit,
  // asks when fewer captures than the history holds would stay.
  static HistoryLimitRequest make(std::int64_t requested, bool leavingUnlimited, const CapturePreferences& preferences,
                                  std::size_t entryCount);

  // How many captures a limit removes from a history of `entryCount`.
  static std::int64_t removedBy(std::int64_t limit, std::size_t entryCount);

  // `preferences` keeping the last `limit` captures.
  static void store(std::int64_t limit, CapturePreferences& preferences);

  friend bool operator==(const HistoryLimitRequest&, const HistoryLimitRequest&) = default;
};

}  // namespace pictrove
