#pragma once
// Figures over the compression records of a period: totals, the best and
// biggest results, a savings timeline, groupings, habits, size and reduction
// spreads and the savings in familiar units. Every figure is computed from
// the stored records when it is read; the same records, moment and calendar
// always give the same figures.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "CompressionEngine/Core/Calendar.h"
#include "CompressionEngine/Core/CompressionRecord.h"
#include "CompressionEngine/Core/HistoryFigures.h"
#include "CompressionEngine/Core/HistoryRange.h"

namespace pictrove::engine {

class HistoryStats {
 public:
  struct BandBound {
    std::string_view label;
    std::int64_t lower;
  };
  static constexpr std::array<BandBound, 7> sizeBands{{{"<1 MB", 0},
                                                       {"1-5 MB", 1'000'000},
                                                       {"5-20 MB", 5'000'000},
                                                       {"20-50 MB", 20'000'000},
                                                       {"50-100 MB", 50'000'000},
                                                       {"100-500 MB", 100'000'000},
                                                       {"500 MB+", 500'000'000}}};
  struct EquivalentUnit {
    std::string_view unit;
    std::string_view symbol;
    double bytes;
  };
  static constexpr std::array<EquivalentUnit, 4> equivalentUnits{{{"DVDs", "opticaldisc", 4'700'000'000.0},
                                                                  {"CDs", "opticaldisc.fill", 700'000'000.0},
                                                                  {"songs", "music.note", 3'840'000.0},
                                                                  {"floppy disks", "square.fill", 1440.0 * 1024}}};
  static constexpr std::array<std::string_view, 5> reductionLabels{"<20%", "20-40%", "40-60%", "60-80%", "80%+"};

  // `records` in any order. A record whose zone names none is read in the
  // calendar's zone.
  HistoryStats(std::vector<CompressionRecord> records, HistoryRange range, Date now, Calendar calendar);

  const std::vector<CompressionRecord>& records() const { return records_; }  // in the range, oldest first
  const std::vector<CompressionRecord>& allRecords() const { return allRecords_; }
  HistoryRange range() const { return range_; }
  std::optional<Date> rangeStart() const { return rangeStart_; }
  Date now() const { return now_; }
  const Calendar& calendar() const { return calendar_; }
  bool isEmpty() const { return records_.empty(); }

  // Totals over the records of the range.
  std::int64_t fileCount() const { return static_cast<std::int64_t>(records_.size()); }
  std::int64_t videoCount() const;
  std::int64_t photoCount() const;
  std::int64_t inputBytes() const;
  std::int64_t outputBytes() const;
  std::int64_t savedBytes() const;
  std::int64_t grewCount() const;
  double overallReduction() const;
  double averageReduction() const;
  double medianReduction() const;
  std::optional<CompressionRecord> bestReduction() const;
  std::optional<double> limitHitRate() const;
  double encodeSeconds() const;
  double videoSeconds() const;
  std::optional<double> bytesPerSecond() const;
  std::int64_t pixelsShed() const;

  // The `limit` records that saved most, newer first among equals.
  std::vector<CompressionRecord> biggestWins(std::int64_t limit) const;
  // One bucket per period from the range's start (or the oldest record) to
  // the period holding now, oldest first, at most 5,000.
  std::vector<TimeBucket> timeline(Granularity granularity) const;

  std::vector<Breakdown> byKind() const;
  std::vector<Breakdown> byFormat() const;
  std::vector<Breakdown> cameras() const;
  std::vector<Breakdown> places() const;
  std::vector<Breakdown> countries() const;
  std::vector<CountBucket> conversions() const;
  std::vector<CountBucket> targets() const;

  // Habits, on each record's own clock.
  std::array<std::int64_t, 24> byHour() const;
  std::vector<CountBucket> byWeekday() const;  // the calendar's week order
  std::optional<std::int64_t> busiestHour() const;
  std::optional<CountBucket> busiestWeekday() const;
  double nightOwlShare() const;  // 00:00 to 04:59
  Streaks streaks() const;       // over every record, whatever the range

  std::int64_t unnamedPlaces() const;
  std::optional<CompressionRecord> oldestCapture() const;
  std::vector<SizeBand> sizeDistribution() const;
  std::vector<CountBucket> reductionDistribution() const;
  std::vector<Equivalent> equivalents() const;  // at most three

  static constexpr std::size_t timelineLimit = 5000;

 private:
  CalendarFields localFields(const CompressionRecord& record) const;

  std::vector<CompressionRecord> records_;
  std::vector<CompressionRecord> allRecords_;
  HistoryRange range_;
  std::optional<Date> rangeStart_;
  Date now_;
  Calendar calendar_;
};

// The label of a record's compression target: "Balanced", "Email", "25 MB limit" …
std::string targetLabel(const CompressionRecord& record);

}  // namespace pictrove::engine
