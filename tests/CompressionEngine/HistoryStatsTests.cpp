/*
 * Checks how history statistics pick records by range, total them, spread them over time buckets
 * and group them into labelled lists. Tests build records on fixed dates, construct the statistics
 * with a range, a now and a calendar, and read the accessors. The shared calendars differ in their
 * first weekday, which matters for weekly buckets, and the shared now is the afternoon of Monday
 * 10 March 2025. Many cases are built as ties, because the order of equal entries is part of what
 * is promised.
 */
#include <gtest/gtest.h>

#include "CompressionEngine/Core/HistoryStats.h"
#include "tests/CompressionEngine/CalendarSupport.h"

namespace pictrove::engine {
namespace {

// The defaults save 500 of 1000 bytes, so records that differ in one field alone tie on savings
// and leave the order to the next rule.
CompressionRecord compressionRecord(Date date, std::int64_t in = 1000, std::int64_t out = 500,
                         CompressionRecord::Kind kind = CompressionRecord::Kind::video) {
  return CompressionRecord(date, kind, in, out, "mov", "mp4", TimeZone());
}

const Calendar gregorian{TimeZone()};
const Calendar mondayFirst{TimeZone(), 2};
const Date march10 = utc(2025, 3, 10, 14);

// Ranges count today as a full day: a week from 10 March starts on the 4th, six days back, 30 days
// on 9 February, 29 back, and 90 days 89 back. The year instead starts on the first of the month
// eleven months ago, and all time has no start.
TEST(HistoryRange, TitlesGranularitiesAndStarts) {
  struct Case {
    HistoryRange range;
    std::string_view text, title, shortTitle;
    Granularity granularity;
    std::optional<Date> start;
  };
  for (const auto& c : std::vector<Case>{
           {HistoryRange::week, "week", "7 days", "7D", Granularity::day, utc(2025, 3, 4)},
           {HistoryRange::month, "month", "30 days", "30D", Granularity::day, utc(2025, 2, 9)},
           {HistoryRange::quarter, "quarter", "90 days", "90D", Granularity::week, utc(2024, 12, 11)},
           {HistoryRange::year, "year", "12 months", "12M", Granularity::month, utc(2024, 4, 1)},
           {HistoryRange::all, "all", "All time", "All", Granularity::month, std::nullopt},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(toString(c.range), c.text);
    HistoryRange read{};
    EXPECT_TRUE(fromString(c.text, read));
    EXPECT_EQ(read, c.range);
    EXPECT_EQ(title(c.range), c.title);
    EXPECT_EQ(shortTitle(c.range), c.shortTitle);
    EXPECT_EQ(defaultGranularity(c.range), c.granularity);
    EXPECT_EQ(start(c.range, march10, gregorian), c.start);
  }
  HistoryRange unknown{};
  // Names are matched by exact case, so the capitalised form is refused.
  EXPECT_FALSE(fromString("Week", unknown));
  EXPECT_EQ(title(Granularity::week), "Week");
  // Days are calendar days: across the spring change in Berlin a week back
  // is still midnight, not a fixed number of hours.
  Calendar berlin(*TimeZone::named("Europe/Berlin"));
  Date berlinNow = utc(2025, 4, 2, 10);
  // Six days before 2 April is 27 March, before the clocks change, when Berlin midnight is 23:00
  // UTC. Taking six times 24 hours from 2 April's midnight would give 22:00 UTC, which is still 26
  // March in Berlin.
  EXPECT_EQ(start(HistoryRange::week, berlinNow, berlin), utc(2025, 3, 26, 23));
}

TEST(HistoryStats, KeepsTheRangeSortsStablyAndKeepsFutureRecords) {
  // Input sizes 1 to 5 serve as tags that show the resulting order. This record is one second
  // before the week's start, the next exactly on it, which tests that the start is inclusive.
  CompressionRecord before = compressionRecord(utc(2025, 3, 3, 23, 59, 59), 1);
  CompressionRecord atStart = compressionRecord(utc(2025, 3, 4), 2);
  CompressionRecord later = compressionRecord(utc(2025, 3, 12), 3);
  CompressionRecord sameDateFirst = compressionRecord(utc(2025, 3, 5), 4), sameDateSecond = compressionRecord(utc(2025, 3, 5), 5);
  HistoryStats stats({later, sameDateFirst, sameDateSecond, atStart, before}, HistoryRange::week, march10, gregorian);
  auto inputs = [](const std::vector<CompressionRecord>& records) {
    std::vector<std::int64_t> out;
    for (const auto& r : records) out.push_back(r.inputBytes);
    return out;
  };
  // Sorting is by date, oldest first, and the two records of 5 March keep the order they were
  // passed in, 4 before 5. Record 3, dated after now, survives the range because the range has no
  // upper end.
  EXPECT_EQ(inputs(stats.allRecords()), (std::vector<std::int64_t>{1, 2, 4, 5, 3}));
  EXPECT_EQ(inputs(stats.records()), (std::vector<std::int64_t>{2, 4, 5, 3}));
  EXPECT_EQ(stats.rangeStart(), utc(2025, 3, 4));
}

TEST(HistoryStats, WithoutRecordsEveryFigureIsZeroOrAbsent) {
  HistoryStats stats({}, HistoryRange::week, march10, gregorian);
  EXPECT_TRUE(stats.isEmpty());
  EXPECT_EQ(stats.fileCount() + stats.videoCount() + stats.photoCount() + stats.inputBytes() + stats.outputBytes() +
                stats.savedBytes() + stats.grewCount() + stats.pixelsShed(),
            0);
  EXPECT_EQ(stats.overallReduction() + stats.averageReduction() + stats.medianReduction() + stats.encodeSeconds() +
                stats.videoSeconds() + stats.nightOwlShare(),
            0.0);
  // Figures that would need a largest record or a division by a count or a time are absent rather
  // than zero, so callers must test them before use.
  EXPECT_FALSE(stats.bestReduction());
  EXPECT_FALSE(stats.limitHitRate());
  EXPECT_FALSE(stats.bytesPerSecond());
  EXPECT_FALSE(stats.busiestHour());
  EXPECT_FALSE(stats.busiestWeekday());
  EXPECT_FALSE(stats.oldestCapture());
  EXPECT_TRUE(stats.biggestWins(5).empty() && stats.byKind().empty() && stats.byFormat().empty() &&
              stats.cameras().empty() && stats.places().empty() && stats.countries().empty() &&
              stats.conversions().empty() && stats.targets().empty() && stats.equivalents().empty());
  EXPECT_EQ(stats.streaks(), Streaks{});
  EXPECT_EQ(stats.byHour(), (std::array<std::int64_t, 24>{}));
  EXPECT_EQ(stats.unnamedPlaces(), 0);
  // The bands, fifths and weekdays are fixed sets that stay present with zero counts, unlike the
  // grouped lists above, which are empty.
  for (const auto& band : stats.sizeDistribution()) EXPECT_EQ(band.before + band.after, 0);
  for (const auto& fifth : stats.reductionDistribution()) EXPECT_EQ(fifth.count, 0);
  for (const auto& day : stats.byWeekday()) EXPECT_EQ(day.count, 0);

  // A bounded range fills its days even without records, 4 to 10 March here. All time takes its
  // start from the oldest record, so without one it has no buckets.
  auto days = stats.timeline(Granularity::day);
  ASSERT_EQ(days.size(), 7u);
  EXPECT_EQ(days.back().start, utc(2025, 3, 10));
  for (const auto& d : days) EXPECT_EQ(d.files + d.savedBytes + d.cumulativeSaved, 0);
  EXPECT_TRUE(HistoryStats({}, HistoryRange::all, march10, gregorian).timeline(Granularity::day).empty());
}

TEST(HistoryStats, Totals) {
  CompressionRecord grew = compressionRecord(utc(2025, 3, 5), 1000, 1200);
  HistoryStats one({grew}, HistoryRange::all, march10, gregorian);
  EXPECT_EQ(one.grewCount(), 1);
  EXPECT_EQ(one.inputBytes(), 1000);
  EXPECT_EQ(one.outputBytes(), 1200);
  // The record grew by 200 bytes, but savings and reduction stop at zero instead of going
  // negative; growth shows in grewCount and in the byte totals.
  EXPECT_EQ(one.savedBytes(), 0);
  EXPECT_EQ(one.averageReduction(), 0);
  // Equal sizes didn't grow.
  EXPECT_EQ(HistoryStats({compressionRecord(march10, 5, 5)}, HistoryRange::all, march10, gregorian).grewCount(), 0);

  HistoryStats two({compressionRecord(utc(2025, 3, 5), 100, 50), compressionRecord(utc(2025, 3, 6), 300, 30)}, HistoryRange::all, march10,
                   gregorian);
  // Overall reduction weighs by size: 320 of 400 bytes saved is 0.8. The average treats both files
  // alike: 50% and 90% give 0.7.
  EXPECT_DOUBLE_EQ(two.overallReduction(), 0.8);
  EXPECT_DOUBLE_EQ(two.averageReduction(), 0.7);

  auto withReductions = [](std::vector<double> reductions) {
    std::vector<CompressionRecord> records;
    for (double r : reductions) records.push_back(compressionRecord(march10, 1000, std::int64_t(1000 - r * 1000)));
    return HistoryStats(records, HistoryRange::all, march10, gregorian);
  };
  // Values are given unsorted on purpose. Sorted, the middle pair is 0.3 and 0.5, whose mean is
  // 0.4; an odd count takes the middle value itself.
  EXPECT_DOUBLE_EQ(withReductions({0.1, 0.5, 0.9, 0.3}).medianReduction(), 0.4);
  EXPECT_DOUBLE_EQ(withReductions({0.1, 0.5, 0.9}).medianReduction(), 0.5);

  // The best: higher reduction, then more saved, then the older.
  CompressionRecord olderSmall = compressionRecord(utc(2025, 3, 1), 200, 100), newerBig = compressionRecord(utc(2025, 3, 2), 400, 200);
  // Both are halved, so the reductions tie and 200 bytes saved beats 100, although the other
  // record is older.
  EXPECT_EQ(HistoryStats({olderSmall, newerBig}, HistoryRange::all, march10, gregorian).bestReduction()->id,
            newerBig.id);
  CompressionRecord twin = compressionRecord(utc(2025, 3, 2), 200, 100);
  EXPECT_EQ(HistoryStats({twin, olderSmall}, HistoryRange::all, march10, gregorian).bestReduction()->id,
            olderSmall.id);

  std::vector<CompressionRecord> limits(4, compressionRecord(march10));
  limits[0].metLimit = true;
  limits[1].metLimit = false;
  limits[3].metLimit = true;
  // The third record never got a value and is left out of the rate: two met limits among three
  // known ones, not among four.
  EXPECT_DOUBLE_EQ(*HistoryStats(limits, HistoryRange::all, march10, gregorian).limitHitRate(), 2.0 / 3);

  CompressionRecord output = compressionRecord(march10), input = compressionRecord(march10), photo = compressionRecord(march10);
  output.outputDuration = 10;
  output.inputDuration = 12;
  input.inputDuration = 12;
  photo.kind = CompressionRecord::Kind::photo;
  photo.inputDuration = 5;
  // The output's duration is preferred and the input's is the fallback, so 10 + 12 = 22; the
  // photo's 5 seconds don't count.
  EXPECT_DOUBLE_EQ(HistoryStats({output, input, photo}, HistoryRange::all, march10, gregorian).videoSeconds(), 22);

  CompressionRecord a = compressionRecord(march10, 600'000), b = compressionRecord(march10, 400'000);
  a.encodeSeconds = b.encodeSeconds = 0;
  // With a total time of zero there is no speed to give, so the division must not happen.
  EXPECT_FALSE(HistoryStats({a, b}, HistoryRange::all, march10, gregorian).bytesPerSecond());
  a.encodeSeconds = 2.0;
  b.encodeSeconds = 0.5;
  // Total input over total time: 1,000,000 bytes in 2.5 seconds. Averaging the two files' own
  // speeds, 300,000 and 800,000, would give 550,000 instead.
  EXPECT_DOUBLE_EQ(*HistoryStats({a, b}, HistoryRange::all, march10, gregorian).bytesPerSecond(), 400'000);

  auto sized = [](CompressionRecord::Kind kind, std::int64_t w, std::int64_t h, std::int64_t ow, std::int64_t oh) {
    CompressionRecord r = compressionRecord(march10, 1000, 500, kind);
    r.inputWidth = w, r.inputHeight = h, r.outputWidth = ow, r.outputHeight = oh;
    return r;
  };
  HistoryStats shed({sized(CompressionRecord::Kind::photo, 4000, 3000, 2000, 1500),
                     sized(CompressionRecord::Kind::video, 4000, 3000, 2000, 1500),
                     sized(CompressionRecord::Kind::photo, 100, 100, 200, 200)},
                    HistoryRange::all, march10, gregorian);
  // The first photo goes from 12,000,000 to 3,000,000 pixels. The video with the same sizes adds
  // nothing, and the photo that was enlarged doesn't subtract its 30,000 extra pixels.
  EXPECT_EQ(shed.pixelsShed(), 9'000'000);
  EXPECT_EQ(shed.videoCount(), 1);
  EXPECT_EQ(shed.photoCount(), 2);
}

TEST(HistoryStats, BiggestWinsTakeTheLargestSavingsNewerFirst) {
  CompressionRecord saved500 = compressionRecord(utc(2025, 3, 1), 1000, 500), olderSaved900 = compressionRecord(utc(2025, 3, 2), 1000, 100),
                    newerSaved900 = compressionRecord(utc(2025, 3, 3), 1000, 100), savedNothing = compressionRecord(utc(2025, 3, 4), 10, 10);
  HistoryStats stats({saved500, olderSaved900, newerSaved900, savedNothing}, HistoryRange::all, march10, gregorian);
  auto wins = stats.biggestWins(2);
  ASSERT_EQ(wins.size(), 2u);
  EXPECT_EQ(wins[0].id, newerSaved900.id);
  EXPECT_EQ(wins[1].id, olderSaved900.id);
  // A record that saved nothing is no win, so asking for ten gives three. Equal savings put the
  // newer first, the reverse of bestReduction, where the older wins.
  EXPECT_EQ(stats.biggestWins(10).size(), 3u);
  EXPECT_TRUE(stats.biggestWins(0).empty());
}

TEST(HistoryStats, Timelines) {
  // A year by month: twelve buckets from the 1st eleven months ago.
  HistoryStats year({}, HistoryRange::year, march10, gregorian);
  auto months = year.timeline(Granularity::month);
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(months.front().start, utc(2024, 4, 1));
  EXPECT_EQ(months.back().start, utc(2025, 3, 1));

  // All time by day over twenty years stops at the oldest 5,000 days.
  HistoryStats twenty({compressionRecord(utc(2005, 3, 10, 12))}, HistoryRange::all, march10, gregorian);
  auto days = twenty.timeline(Granularity::day);
  ASSERT_EQ(days.size(), HistoryStats::timelineLimit);
  EXPECT_EQ(days.front().start, utc(2005, 3, 10));
  // The last of 5,000 buckets starts 4,999 days after the first, about 13.7 years, so the list
  // ends in late 2018: the cap drops the newest days and never reaches now.
  EXPECT_NEAR(days.back().start.secondsSince(days.front().start) / (365.25 * 86400), 13.7, 0.05);
  EXPECT_EQ(days.front().files, 1);

  // Weeks start on the calendar's first weekday (10 March 2025 is a Monday).
  HistoryStats quarter({}, HistoryRange::quarter, march10, mondayFirst);
  auto weeks = quarter.timeline(Granularity::week);
  ASSERT_FALSE(weeks.empty());
  // The range starts on Wednesday 11 December 2024, yet the first bucket too must begin on a
  // Monday, so bucket starts come from the calendar's weeks and not from the range's start.
  for (const auto& w : weeks) EXPECT_EQ(TimeZone().fields(w.start).weekday, 2);
  EXPECT_EQ(weeks.back().start, utc(2025, 3, 10));
  EXPECT_EQ(HistoryStats({}, HistoryRange::quarter, march10, gregorian).timeline(Granularity::week).back().start,
            utc(2025, 3, 9));

  // A record after the period holding now falls in no bucket; the running
  // total ends at the bucketed savings.
  HistoryStats month({compressionRecord(utc(2025, 3, 5), 1000, 400), compressionRecord(utc(2025, 3, 8), 1000, 900),
                      compressionRecord(utc(2025, 5, 10), 1000, 0)},
                     HistoryRange::month, march10, gregorian);
  EXPECT_EQ(month.fileCount(), 3);
  auto daily = month.timeline(Granularity::day);
  ASSERT_EQ(daily.size(), 30u);
  std::int64_t files = 0;
  for (const auto& d : daily) files += d.files;
  EXPECT_EQ(files, 2);
  // Savings are 600 on 5 March and 100 on 8 March. The record of 10 May saves 1000 and counts
  // among the files, but a total read off the last bucket leaves it out.
  EXPECT_EQ(daily.back().cumulativeSaved, 700);
  EXPECT_EQ(daily[daily.size() - 6].cumulativeSaved, 600);  // 5 March
}

TEST(HistoryStats, GroupedAndCountedLists) {
  std::vector<CompressionRecord> kinds;
  for (int i = 0; i < 2; ++i) kinds.push_back(compressionRecord(march10, 5000, 0, CompressionRecord::Kind::video));
  for (int i = 0; i < 3; ++i) {
    CompressionRecord photo = compressionRecord(march10, 4000, 666, CompressionRecord::Kind::photo);
    if (i == 0) photo.outputBytes = 668;
    kinds.push_back(photo);
  }
  auto byKind = HistoryStats(kinds, HistoryRange::all, march10, gregorian).byKind();
  ASSERT_EQ(byKind.size(), 2u);
  // Both kinds save 10,000 bytes, so savings can't decide the order, and Photos comes first
  // although the videos were added first. The photos' outputs are 668 + 666 + 666 = 2000.
  EXPECT_EQ(byKind[0], (Breakdown{"Photos", 3, 12000, 2000, 10000}));
  EXPECT_EQ(byKind[1], (Breakdown{"Videos", 2, 10000, 0, 10000}));

  auto placed = [](std::optional<std::string> area, std::optional<std::string> city,
                   std::optional<std::string> country, std::optional<std::string> code = {}) {
    CompressionRecord r = compressionRecord(march10);
    r.place = PlaceDetails{};
    r.place->area = std::move(area);
    r.place->city = std::move(city);
    r.place->country = std::move(country);
    r.place->countryCode = std::move(code);
    return r;
  };
  // A place is labelled by its area before its city, and by its country when it has neither. A
  // record with nothing but a country code has a place and no name, which makes it the one unnamed
  // place; a record without a place isn't counted there.
  HistoryStats places({placed("Bavaria", "Munich", "Germany"), placed({}, {}, "France"), placed({}, {}, {}, "FR"),
                       placed("", {}, {}), compressionRecord(march10)},
                      HistoryRange::all, march10, gregorian);
  std::vector<std::string> labels;
  for (const auto& b : places.places()) labels.push_back(b.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"", "Bavaria", "France"}));
  labels.clear();
  for (const auto& b : places.countries()) labels.push_back(b.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"France", "Germany"}));
  EXPECT_EQ(places.unnamedPlaces(), 1);

  // Labels order by code point: capitals first, "É" after "Z".
  auto formatted = [](std::string format) {
    CompressionRecord r = compressionRecord(march10);
    r.inputFormat = std::move(format);
    return r;
  };
  labels.clear();
  for (const auto& b : HistoryStats({formatted("mov"), formatted("\u00c9cran"), formatted("Zip"), formatted("MOV")},
                                    HistoryRange::all, march10, gregorian)
                           .byFormat())
    labels.push_back(b.label);
  // Formats are grouped by exact spelling, so "mov" and "MOV" stay apart. Savings are equal, which
  // leaves the label to decide.
  EXPECT_EQ(labels, (std::vector<std::string>{"MOV", "Zip", "mov", "\u00c9cran"}));

  auto camera = [](std::string make, std::string model) {
    CompressionRecord r = compressionRecord(march10);
    r.capture = CaptureDetails{};
    r.capture->cameraMake = std::move(make);
    r.capture->cameraModel = std::move(model);
    return r;
  };
  CompressionRecord noModel = compressionRecord(march10);
  noModel.capture = CaptureDetails{};
  auto cameras = HistoryStats({camera("Zeta", "Q1"), camera("Zeta", "Q1"), noModel}, HistoryRange::all, march10,
                              gregorian)
                     .cameras();
  // Capture details without a camera model form no group of their own, so one camera with two
  // files remains.
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0].files, 2);

  auto converted = [](std::string from, std::string to) {
    CompressionRecord r = compressionRecord(march10);
    r.inputFormat = std::move(from);
    r.outputFormat = std::move(to);
    return r;
  };
  auto conversions = HistoryStats({converted("heic", "jpeg"), converted("heic", "jpeg"), converted("png", "jpeg"),
                                   converted("jpeg", "jpeg"), converted("jpeg", "JPEG")},
                                  HistoryRange::all, march10, gregorian)
                         .conversions();
  // The same format on both sides is no conversion, but the comparison is by exact case, so "jpeg"
  // to "JPEG" is listed.
  EXPECT_EQ(conversions, (std::vector<CountBucket>{{"heic \u2192 jpeg", 2},
                                                   {"jpeg \u2192 JPEG", 1},
                                                   {"png \u2192 jpeg", 1}}));
}

TEST(HistoryStats, TargetLabels) {
  struct Case {
    std::string goal;
    std::optional<std::string> quality, preset;
    std::optional<std::int64_t> limit;
    std::string label;
  };
  std::vector<CompressionRecord> records;
  // An unknown or absent quality falls back to the plain label. A preset's name wins over its
  // limit, a limit of 0 is still a limit, and a goal that isn't "quality" is labelled as a size
  // goal.
  for (const auto& c : std::vector<Case>{
           {"quality", "better", {}, {}, "Better quality"},
           {"quality", "balanced", {}, {}, "Balanced"},
           {"quality", "smaller", {}, {}, "Smaller file"},
           {"quality", "best", {}, {}, "Quality"},
           {"quality", {}, {}, {}, "Quality"},
           {"size", {}, "Email", 25'000'000, "Email"},
           {"size", {}, {}, 25'000'000, "25 MB limit"},
           {"size", {}, {}, {}, "Size limit"},
           {"anything", {}, {}, 0, "0 bytes limit"},
       }) {
    CompressionRecord r = compressionRecord(march10);
    r.goal = c.goal;
    r.quality = c.quality;
    r.presetName = c.preset;
    r.limitBytes = c.limit;
    EXPECT_EQ(targetLabel(r), c.label) << c.goal << " " << c.quality.value_or("-");
    records.push_back(r);
  }
  auto targets = HistoryStats(records, HistoryRange::all, march10, gregorian).targets();
  // Nine records give eight labels, because two of them fall back to "Quality". The rest tie at
  // one and sort by label, digits before letters.
  ASSERT_EQ(targets.size(), 8u);
  EXPECT_EQ(targets[0], (CountBucket{"Quality", 2}));
  // Ties go by name.
  EXPECT_EQ(targets[1], (CountBucket{"0 bytes limit", 1}));
  EXPECT_EQ(targets[2], (CountBucket{"25 MB limit", 1}));
  EXPECT_EQ(targets.back(), (CountBucket{"Smaller file", 1}));
}

}  // namespace
}  // namespace pictrove::engine
