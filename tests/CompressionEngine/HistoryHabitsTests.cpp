/*
 * Checks the figures that history statistics draw from when records were made and how far they
 * shrank, from busy hours and streaks to size bands and everyday equivalents. One helper builds a
 * record, another wraps records in statistics with a fixed now, calendar and range, and the tests
 * compare what the accessors return with hand-worked values. Dates are fixed in March 2025, so
 * results don't depend on the day of the run.
 */
#include <gtest/gtest.h>

#include "CompressionEngine/Core/HistoryStats.h"
#include "tests/CompressionEngine/CalendarSupport.h"

namespace pictrove::engine {
namespace {

CompressionRecord record(Date date, std::int64_t in = 1000, std::int64_t out = 500, std::string zone = "UTC") {
  CompressionRecord r(date, CompressionRecord::Kind::video, in, out, "mov", "mp4", TimeZone());
  r.timeZoneIdentifier = std::move(zone);
  return r;
}

HistoryStats over(std::vector<CompressionRecord> records, Date now = utc(2025, 3, 10, 14),
                  Calendar calendar = Calendar(TimeZone()), HistoryRange range = HistoryRange::all) {
  return HistoryStats(std::move(records), range, now, std::move(calendar));
}

TEST(HistoryHabits, HoursAndWeekdaysAreOnEachRecordsOwnClock) {
  // 14:30 UTC on Friday 7 March is 23:30 that Friday in Tokyo; the
  // statistics' own zone plays no part.
  Calendar newYork(*TimeZone::named("America/New_York"), 2);
  auto tokyo = over({record(utc(2025, 3, 7, 14, 30), 1000, 500, "Asia/Tokyo")}, utc(2025, 3, 10), newYork);
  EXPECT_EQ(tokyo.byHour()[23], 1);
  EXPECT_EQ(tokyo.busiestHour(), 23);
  EXPECT_EQ(tokyo.busiestWeekday(), (CountBucket{"Fri", 1}));
  // A zone that names nothing is read in the calendar's.
  auto unknown = over({record(utc(2025, 3, 7, 14, 30), 1000, 500, "Nowhere/Else")}, utc(2025, 3, 10), newYork);
  // New York is still five hours behind UTC on 7 March 2025, so 14:30 UTC is 09:30 there and lands
  // in slot 9.
  EXPECT_EQ(unknown.byHour()[9], 1);

  struct Order {
    int firstWeekday;
    std::vector<std::string> names;
  };
  for (const auto& o : std::vector<Order>{{2, {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}},
                                          {1, {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}}}) {
    std::vector<std::string> names;
    for (const auto& day : over({}, utc(2025, 3, 10), Calendar(TimeZone(), o.firstWeekday)).byWeekday())
      names.push_back(day.label);
    EXPECT_EQ(names, o.names);
  }
  // Index 1 is Monday although this calendar's week starts on weekday 2: the symbols stay Sunday
  // first and aren't rotated the way byWeekday is.
  EXPECT_EQ(Calendar(TimeZone(), 2, "de_DE").shortWeekdaySymbols()[1], "Mo.");

  // Ties go to the earliest hour and the first weekday in the week's order.
  auto ties = over({record(utc(2025, 3, 4, 9)), record(utc(2025, 3, 9, 14)), record(utc(2025, 3, 5, 20)),
                    record(utc(2025, 3, 4, 14)), record(utc(2025, 3, 9, 9))},
                   utc(2025, 3, 10), Calendar(TimeZone(), 2));
  EXPECT_EQ(ties.busiestHour(), 9);
  // Tuesday 4 March and Sunday 9 March hold two records each. In a Monday-first week Tuesday comes
  // first; a Sunday-first week would pick Sunday.
  EXPECT_EQ(ties.busiestWeekday(), (CountBucket{"Tue", 2}));
  EXPECT_EQ(ties.byWeekday()[6], (CountBucket{"Sun", 2}));

  auto night = over({record(utc(2025, 3, 4, 1)), record(utc(2025, 3, 4, 4, 59)), record(utc(2025, 3, 4, 5)),
                     record(utc(2025, 3, 4, 23))});
  EXPECT_DOUBLE_EQ(night.nightOwlShare(), 0.5);
}

TEST(HistoryHabits, Streaks) {
  // Expected values read as current run, longest run, active days. With activity on 1, 2, 3 and 5
  // March, the run ending on the 5th is still current on the 6th and falls to 0 on the 7th, after
  // a whole day without records.
  struct Case {
    std::vector<int> marchDays;
    int nowDay;
    Streaks expected;
  };
  for (const auto& c : std::vector<Case>{
           {{1, 2, 3, 5}, 5, {1, 3, 4}},
           {{1, 2, 3, 5}, 6, {1, 3, 4}},
           {{1, 2, 3, 5}, 7, {0, 3, 4}},
           {{3, 4, 5}, 6, {3, 3, 3}},
           {{5, 5, 5}, 5, {1, 1, 1}},  // several records on one day are one active day
       }) {
    std::vector<CompressionRecord> records;
    for (int day : c.marchDays) records.push_back(record(utc(2025, 3, day, 12)));
    // Now is 08:00 and the records are at 12:00, so a record on now's own day lies in the future
    // yet still counts: days are compared, not times.
    EXPECT_EQ(over(records, utc(2025, 3, c.nowDay, 8)).streaks(), c.expected) << "now on March " << c.nowDay;
  }
  // Over every record, whatever the range.
  std::vector<CompressionRecord> month;
  for (int day = 1; day <= 30; ++day) month.push_back(record(utc(2025, 3, day, 12)));
  auto week = over(month, utc(2025, 3, 31, 8), Calendar(TimeZone()), HistoryRange::week);
  EXPECT_EQ(week.fileCount(), 6);
  EXPECT_EQ(week.streaks(), (Streaks{30, 30, 30}));
  // Days are the calendar's: 23:30 and 00:30 UTC are one day in New York.
  Calendar newYork(*TimeZone::named("America/New_York"));
  // The records carry UTC, where they'd be two days, so streaks don't use each record's own clock
  // as the hours do. In New York they fall at 18:30 and 19:30 on 5 March, the day before now.
  EXPECT_EQ(over({record(utc(2025, 3, 5, 23, 30)), record(utc(2025, 3, 6, 0, 30))}, utc(2025, 3, 6, 8), newYork)
                .streaks(),
            (Streaks{1, 1, 1}));
}

TEST(HistoryHabits, PlacesAndOldestCapture) {
  auto taken = [](Date compressed, std::optional<Date> captured) {
    CompressionRecord r = record(compressed);
    r.capture = CaptureDetails{};
    r.capture->captureDate = captured;
    return r;
  };
  CompressionRecord first = taken(utc(2025, 3, 1), utc(2020, 1, 1)), second = taken(utc(2025, 3, 2), utc(2020, 1, 1));
  // Two records share the oldest capture date, and the one compressed later is passed first, so
  // the earlier compression has to win the tie. Records without a capture date are skipped.
  auto stats = over({second, taken(utc(2025, 3, 3), std::nullopt), first, taken(utc(2025, 3, 4), utc(2021, 1, 1))});
  EXPECT_EQ(stats.oldestCapture()->id, first.id);
  EXPECT_FALSE(over({taken(utc(2025, 3, 3), std::nullopt)}).oldestCapture());
}

TEST(HistoryHabits, SizeBands) {
  // Bounds are decimal megabytes and the lower one is inclusive: 999,999 bytes is below 1 MB,
  // 1,000,000 is in the next band. A negative size lands in the lowest band.
  struct Case {
    std::int64_t in, out;
    std::string before, after;
  };
  for (const auto& c : std::vector<Case>{
           {999'999, 1, "<1 MB", "<1 MB"},
           {1'000'000, 999'999, "1-5 MB", "<1 MB"},
           {5'000'000, 4'999'999, "5-20 MB", "1-5 MB"},
           {20'000'000, 50'000'000, "20-50 MB", "50-100 MB"},
           {100'000'000, 499'999'999, "100-500 MB", "100-500 MB"},
           {500'000'000, -5, "500 MB+", "<1 MB"},
       }) {
    auto bands = over({record(utc(2025, 3, 1), c.in, c.out)}).sizeDistribution();
    ASSERT_EQ(bands.size(), 7u);
    for (std::size_t i = 0; i < bands.size(); ++i) {
      EXPECT_EQ(bands[i].label, HistoryStats::sizeBands[i].label);
      EXPECT_EQ(bands[i].lowerBound, HistoryStats::sizeBands[i].lower);
      EXPECT_EQ(bands[i].before, bands[i].label == c.before ? 1 : 0) << c.in << " in " << bands[i].label;
      EXPECT_EQ(bands[i].after, bands[i].label == c.after ? 1 : 0) << c.out << " in " << bands[i].label;
    }
  }
}

TEST(HistoryHabits, ReductionFifths) {
  // A lower edge belongs to its own fifth: 1000 to 801 saves 19.9% and stays in the first, 1000 to
  // 800 saves exactly 20% and moves up. Growth and an empty input count as the first fifth, and a
  // full 100% must stay in the last.
  struct Case {
    std::int64_t in, out;
    std::string label;
  };
  for (const auto& c : std::vector<Case>{
           {1000, 1200, "<20%"},
           {0, 0, "<20%"},
           {1000, 801, "<20%"},
           {1000, 800, "20-40%"},
           {1000, 400, "60-80%"},
           {1000, 201, "60-80%"},
           {1000, 1, "80%+"},
           {1000, 0, "80%+"},
       }) {
    auto fifths = over({record(utc(2025, 3, 1), c.in, c.out)}).reductionDistribution();
    ASSERT_EQ(fifths.size(), 5u);
    for (std::size_t i = 0; i < fifths.size(); ++i) {
      EXPECT_EQ(fifths[i].label, HistoryStats::reductionLabels[i]);
      EXPECT_EQ(fifths[i].count, fifths[i].label == c.label ? 1 : 0) << c.in << "→" << c.out << " in " << fifths[i].label;
    }
  }
}

TEST(HistoryHabits, Equivalents) {
  // An output of 0 makes the saving equal the input size. 5,000,000,000 bytes over 700,000,000 per
  // CD gives 7.143. Units that would come to less than one are left out, so 1,000,000 bytes, about
  // 0.68 of a floppy disk, gives an empty list.
  auto saving = [](std::int64_t bytes) { return over({record(utc(2025, 3, 1), bytes, 0)}).equivalents(); };
  auto big = saving(5'000'000'000);
  ASSERT_EQ(big.size(), 3u);
  EXPECT_EQ(big[0].unit, "DVDs");
  EXPECT_EQ(big[0].symbol, "opticaldisc");
  EXPECT_NEAR(big[0].count, 1.064, 0.001);
  EXPECT_EQ(big[1].unit, "CDs");
  EXPECT_NEAR(big[1].count, 7.143, 0.001);
  EXPECT_EQ(big[2].unit, "songs");
  EXPECT_NEAR(big[2].count, 1302.08, 0.01);
  auto small = saving(2'000'000);
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0].unit, "floppy disks");
  EXPECT_EQ(small[0].symbol, "square.fill");
  EXPECT_NEAR(small[0].count, 1.356, 0.001);
  EXPECT_TRUE(saving(1'000'000).empty());
}

}  // namespace
}  // namespace pictrove::engine
