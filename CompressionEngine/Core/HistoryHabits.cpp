// When and how people compress: the habits, spreads and equivalents of
// HistoryStats.
#include <algorithm>
#include <set>

#include "CompressionEngine/Core/HistoryStats.h"

namespace pictrove::engine {

// Reads the date on the record's own clock, with the calendar's zone passed as the fallback, so a
// file compressed at 23:00 on a trip counts as 23:00 there and not as the hour at home.
CalendarFields HistoryStats::localFields(const CompressionRecord& record) const {
  return record.localZone(calendar_.zone()).fields(record.date);
}

std::array<std::int64_t, 24> HistoryStats::byHour() const {
  std::array<std::int64_t, 24> hours{};
  for (const auto& r : records_) {
    int hour = localFields(r).hour;
    if (hour >= 0 && hour < 24) ++hours[static_cast<std::size_t>(hour)];
  }
  return hours;
}

std::vector<CountBucket> HistoryStats::byWeekday() const {
  std::array<std::int64_t, 7> days{};
  for (const auto& r : records_) {
    int weekday = localFields(r).weekday;
    // Weekdays count from 1 and the array from 0; a value outside 1 to 7 is skipped so it can't
    // index past the end.
    if (weekday >= 1 && weekday <= 7) ++days[static_cast<std::size_t>(weekday - 1)];
  }
  auto names = calendar_.shortWeekdaySymbols();
  std::vector<CountBucket> out;
  for (int i = 0; i < 7; ++i) {
    // Rotates the week to the calendar's first day: with firstWeekday 2 the indexes run 1, 2, 3,
    // 4, 5, 6, 0.
    auto index = static_cast<std::size_t>((calendar_.firstWeekday() - 1 + i) % 7);
    out.push_back({names[index], days[index]});
  }
  return out;
}

std::optional<std::int64_t> HistoryStats::busiestHour() const {
  auto hours = byHour();
  auto most = std::max_element(hours.begin(), hours.end());  // the first of equals
  // The array has 24 entries, so the iterator can be dereferenced; a top count of 0 means no
  // record was counted.
  if (*most == 0) return std::nullopt;
  return most - hours.begin();
}

// The strict comparison lets the earlier day in the calendar's week order win a tie.
std::optional<CountBucket> HistoryStats::busiestWeekday() const {
  std::optional<CountBucket> best;
  for (auto& day : byWeekday())
    if (day.count > 0 && (!best || day.count > best->count)) best = day;
  return best;
}

double HistoryStats::nightOwlShare() const {
  if (records_.empty()) return 0;
  auto hours = byHour();
  std::int64_t night = hours[0] + hours[1] + hours[2] + hours[3] + hours[4];
  return double(night) / double(records_.size());
}

// Reduces the records to distinct day starts, which the set also sorts. The days are cut in the
// calendar's zone, not in each record's own as byHour does.
Streaks HistoryStats::streaks() const {
  std::set<double> starts;
  for (const auto& r : allRecords_)
    if (auto day = calendar_.start(CalendarUnit::day, r.date)) starts.insert(day->secondsSince1970);
  Streaks out;
  if (starts.empty()) return out;
  std::int64_t run = 1;
  out.longest = 1;
  double previous = *starts.begin();
  for (auto it = std::next(starts.begin()); it != starts.end(); ++it) {
    // The calendar works out the next day because a day with a clock change isn't 86,400 seconds
    // long.
    auto next = calendar_.adding(CalendarUnit::day, 1, Date{previous});
    run = next && next->secondsSince1970 == *it ? run + 1 : 1;
    out.longest = std::max(out.longest, run);
    previous = *it;
  }
  Date today = calendar_.startOfDay(now_);
  Date yesterday = calendar_.adding(CalendarUnit::day, -1, today).value_or(today);
  double last = *starts.rbegin();
  // After the loop, run belongs to the latest active day. Active days 1, 2, 3 and 5 leave longest
  // at 3 and run at 1, so current is 1 when today is day 5 or 6 and 0 from day 7 on.
  out.current = last == today.secondsSince1970 || last == yesterday.secondsSince1970 ? run : 0;
  out.activeDays = static_cast<std::int64_t>(starts.size());
  return out;
}

std::int64_t HistoryStats::unnamedPlaces() const {
  return static_cast<std::int64_t>(std::count_if(records_.begin(), records_.end(), [](const CompressionRecord& r) {
    return r.place && !r.place->isNamed();
  }));
}

std::optional<CompressionRecord> HistoryStats::oldestCapture() const {
  const CompressionRecord* oldest = nullptr;
  for (const auto& r : records_)
    if (r.capture && r.capture->captureDate && (!oldest || *r.capture->captureDate < *oldest->capture->captureDate))
      oldest = &r;
  if (!oldest) return std::nullopt;
  return *oldest;
}

std::vector<SizeBand> HistoryStats::sizeDistribution() const {
  std::vector<SizeBand> bands;
  for (const auto& b : sizeBands) bands.push_back({std::string(b.label), b.lower});
  auto band = [&](std::int64_t size) -> SizeBand& {
    // Searches from the highest bound down, so a size equal to a bound belongs to the band it
    // opens: 5,000,000 bytes is "5-20 MB". Only a negative size falls through to the first band.
    for (auto it = bands.rbegin(); it != bands.rend(); ++it)
      if (it->lowerBound <= size) return *it;
    return bands.front();
  };
  for (const auto& r : records_) {
    ++band(r.inputBytes).before;
    ++band(r.outputBytes).after;
  }
  return bands;
}

std::vector<CountBucket> HistoryStats::reductionDistribution() const {
  std::array<std::int64_t, 5> fifths{};
  for (const auto& r : records_) {
    double scaled = r.reduction() * 5;
    // A reduction of 0.5 scales to 2.5 and lands in index 2, "40-60%". A full 1.0 scales to 5 and
    // is held at index 4; zero or a negative reduction goes to index 0.
    auto index = scaled >= 4 ? std::size_t{4} : scaled > 0 ? static_cast<std::size_t>(scaled) : std::size_t{0};
    ++fifths[index];
  }
  std::vector<CountBucket> out;
  for (std::size_t i = 0; i < fifths.size(); ++i) out.push_back({std::string(reductionLabels[i]), fifths[i]});
  return out;
}

std::vector<Equivalent> HistoryStats::equivalents() const {
  double saved = double(savedBytes());
  std::vector<Equivalent> out;
  for (const auto& unit : equivalentUnits) {
    double count = saved / unit.bytes;
    // The units run from large to small, so the three largest that fit at least once are kept: 5
    // GB gives DVDs, CDs and songs, while 100 MB gives about 26 songs and 68 floppy disks.
    if (count >= 1 && out.size() < 3) out.push_back({count, std::string(unit.unit), std::string(unit.symbol)});
  }
  return out;
}

}  // namespace pictrove::engine
