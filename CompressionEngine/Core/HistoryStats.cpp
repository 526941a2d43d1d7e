/*
 * Computes totals, rankings, groupings and the savings timeline from compression records. The
 * constructor sorts the full list by date and copies the part inside the range to records_, which
 * the figures here read without changing it. Most groupings hand a label function to group or a
 * list of labels to counts, and both return the largest entries first. No figure is cached, so
 * each call walks the records again.
 */
#include "CompressionEngine/Core/HistoryStats.h"

#include <algorithm>
#include <functional>
#include <map>

#include "Core/Base/ByteCountText.h"
#include "Core/Base/Unicode.h"

namespace pictrove::engine {

namespace {

using Records = std::vector<CompressionRecord>;

// Code point order after canonical composition, no locale rules.
bool labelBefore(const std::string& a, const std::string& b) { return Unicode::nfc(a) < Unicode::nfc(b); }

template <class Value>
std::int64_t sum(const Records& records, Value value) {
  std::int64_t total = 0;
  for (const auto& r : records) total += value(r);
  return total;
}

// Adds each record to the group its label names; a record with no label is left out, so the groups
// may add up to less than the totals. Groups are ordered by bytes saved, then file count, then
// label, which keeps the order the same from run to run.
std::vector<Breakdown> group(const Records& records,
                             const std::function<std::optional<std::string>(const CompressionRecord&)>& label) {
  std::map<std::string, Breakdown> groups;
  for (const auto& r : records) {
    auto name = label(r);
    if (!name) continue;
    // try_emplace creates the group on its first record and returns the existing one afterwards,
    // so earlier sums aren't reset.
    Breakdown& b = groups.try_emplace(*name, Breakdown{*name}).first->second;
    ++b.files;
    b.inputBytes += r.inputBytes;
    b.outputBytes += r.outputBytes;
    b.savedBytes += r.savedBytes();
  }
  std::vector<Breakdown> out;
  for (auto& [name, b] : groups) out.push_back(std::move(b));
  std::sort(out.begin(), out.end(), [](const Breakdown& a, const Breakdown& b) {
    if (a.savedBytes != b.savedBytes) return a.savedBytes > b.savedBytes;
    if (a.files != b.files) return a.files > b.files;
    return labelBefore(a.label, b.label);
  });
  return out;
}

std::vector<CountBucket> counts(const std::vector<std::string>& labels) {
  std::map<std::string, std::int64_t> tally;
  for (const auto& label : labels) ++tally[label];
  std::vector<CountBucket> out;
  for (const auto& [label, count] : tally) out.push_back({label, count});
  std::sort(out.begin(), out.end(), [](const CountBucket& a, const CountBucket& b) {
    if (a.count != b.count) return a.count > b.count;
    return labelBefore(a.label, b.label);
  });
  return out;
}

}  // namespace

// A quality goal is settled first, with "Quality" for an unknown or absent level. Otherwise a
// preset's name wins over the byte limit, which is spelled out only when there is no name.
std::string targetLabel(const CompressionRecord& record) {
  if (record.goal == "quality") {
    if (record.quality == "better") return "Better quality";
    if (record.quality == "balanced") return "Balanced";
    if (record.quality == "smaller") return "Smaller file";
    return "Quality";
  }
  if (record.presetName) return *record.presetName;
  if (!record.limitBytes) return "Size limit";
  return ByteCountText::file(*record.limitBytes) + " limit";
}

HistoryStats::HistoryStats(std::vector<CompressionRecord> records, HistoryRange range, Date now, Calendar calendar)
    : allRecords_(std::move(records)), range_(range), now_(now), calendar_(std::move(calendar)) {
  // Later code relies on oldest first: timeline takes the front record as the earliest. The stable
  // sort keeps records with equal dates in the order they were given.
  std::stable_sort(allRecords_.begin(), allRecords_.end(),
                   [](const CompressionRecord& a, const CompressionRecord& b) { return a.date < b.date; });
  // Set in the body because it needs now_ and calendar_, which are declared after rangeStart_ and
  // so are initialized later. With no start, every record passes the filter below; there is no
  // upper bound, so records dated after now are kept too.
  rangeStart_ = start(range_, now_, calendar_);
  for (const auto& r : allRecords_)
    if (!rangeStart_ || !(r.date < *rangeStart_)) records_.push_back(r);
}

std::int64_t HistoryStats::videoCount() const {
  return sum(records_, [](const CompressionRecord& r) { return r.kind == CompressionRecord::Kind::video ? 1 : 0; });
}

std::int64_t HistoryStats::photoCount() const {
  return sum(records_, [](const CompressionRecord& r) { return r.kind == CompressionRecord::Kind::photo ? 1 : 0; });
}

std::int64_t HistoryStats::inputBytes() const {
  return sum(records_, [](const CompressionRecord& r) { return r.inputBytes; });
}

std::int64_t HistoryStats::outputBytes() const {
  return sum(records_, [](const CompressionRecord& r) { return r.outputBytes; });
}

std::int64_t HistoryStats::savedBytes() const {
  return sum(records_, [](const CompressionRecord& r) { return r.savedBytes(); });
}

std::int64_t HistoryStats::grewCount() const {
  return sum(records_, [](const CompressionRecord& r) { return r.grew() ? 1 : 0; });
}

// Weighs files by size, while averageReduction counts each file alike. Saving 50 of 100 MB on one
// file and 0 of 1 MB on another gives 50 / 101, about 0.495, here, against an average of 0.25 for
// reductions of 0.5 and 0.
double HistoryStats::overallReduction() const {
  std::int64_t input = inputBytes();
  return input <= 0 ? 0 : double(savedBytes()) / double(input);
}

double HistoryStats::averageReduction() const {
  if (records_.empty()) return 0;
  double total = 0;
  for (const auto& r : records_) total += r.reduction();
  return total / double(records_.size());
}

double HistoryStats::medianReduction() const {
  std::vector<double> values;
  for (const auto& r : records_) values.push_back(r.reduction());
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  // An even count takes the mean of the middle two: 0.1, 0.4, 0.6 and 0.7 give 0.5.
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Equal reductions are decided by the bytes saved; if those match too, the older record stays,
// since records_ is oldest first.
std::optional<CompressionRecord> HistoryStats::bestReduction() const {
  if (records_.empty()) return std::nullopt;
  const CompressionRecord* best = &records_.front();
  for (const auto& r : records_)
    if (r.reduction() > best->reduction() ||
        (r.reduction() == best->reduction() && r.savedBytes() > best->savedBytes()))
      best = &r;
  return *best;
}

// Records that don't say whether the limit was met count neither way. With none that do, the
// result is nothing rather than a rate of 0.
std::optional<double> HistoryStats::limitHitRate() const {
  std::int64_t known = 0, met = 0;
  for (const auto& r : records_)
    if (r.metLimit) {
      ++known;
      if (*r.metLimit) ++met;
    }
  if (known == 0) return std::nullopt;
  return double(met) / double(known);
}

double HistoryStats::encodeSeconds() const {
  double total = 0;
  for (const auto& r : records_) total += r.encodeSeconds;
  return total;
}

double HistoryStats::videoSeconds() const {
  double total = 0;
  // Prefers the output's length, then the input's, and adds 0 when neither is known.
  for (const auto& r : records_)
    if (r.kind == CompressionRecord::Kind::video) total += r.outputDuration.value_or(r.inputDuration.value_or(0));
  return total;
}

std::optional<double> HistoryStats::bytesPerSecond() const {
  double seconds = encodeSeconds();
  // Guards the division: zero encoding time gives no speed, and the negated comparison also
  // catches NaN.
  if (records_.empty() || !(seconds > 0)) return std::nullopt;
  return double(inputBytes()) / seconds;
}

std::int64_t HistoryStats::pixelsShed() const {
  return sum(records_, [](const CompressionRecord& r) -> std::int64_t {
    if (r.kind != CompressionRecord::Kind::photo) return 0;
    // Clamped for each photo, so one that gained pixels doesn't cancel what others shed.
    return std::max<std::int64_t>(r.inputPixels() - r.outputPixels(), 0);
  });
}

std::vector<CompressionRecord> HistoryStats::biggestWins(std::int64_t limit) const {
  Records wins;
  for (const auto& r : records_)
    if (r.inputBytes - r.outputBytes > 0) wins.push_back(r);
  std::stable_sort(wins.begin(), wins.end(), [](const CompressionRecord& a, const CompressionRecord& b) {
    if (a.savedBytes() != b.savedBytes()) return a.savedBytes() > b.savedBytes();
    return a.date > b.date;
  });
  // A negative limit would become a huge size_t in the cast and cut nothing, so it is raised to 0
  // and gives an empty list.
  if (limit < 0) limit = 0;
  if (wins.size() > static_cast<std::size_t>(limit)) wins.resize(static_cast<std::size_t>(limit));
  return wins;
}

// Lays out empty buckets first and then adds the records, so periods without a compression still
// appear with zeros.
std::vector<TimeBucket> HistoryStats::timeline(Granularity granularity) const {
  CalendarUnit unit = component(granularity);
  std::optional<Date> first = rangeStart_;
  if (!first && !records_.empty()) first = records_.front().date;
  if (!first) return {};
  // If the only records are dated after now, starting from them would end the loop at once; the
  // earlier of the two moments still gives the current period a bucket.
  Date anchor = std::min(*first, now_);
  std::optional<Date> cursor = calendar_.start(unit, anchor);
  std::vector<TimeBucket> buckets;
  std::map<double, std::size_t> byStart;
  // The cap counts from the oldest period, so in a longer timeline the latest periods are the ones
  // left out. With day buckets it is reached after about 13.7 years.
  while (cursor && !(now_ < *cursor) && buckets.size() < timelineLimit) {
    byStart[cursor->secondsSince1970] = buckets.size();
    buckets.push_back(TimeBucket{*cursor});
    cursor = calendar_.adding(unit, 1, *cursor);
  }
  for (const auto& r : records_) {
    auto period = calendar_.start(unit, r.date);
    if (!period) continue;
    // Matches on the exact second, so a period's start must come out the same here as when the
    // cursor stepped to it. Records after the last bucket find no match and are skipped.
    auto found = byStart.find(period->secondsSince1970);
    if (found == byStart.end()) continue;
    TimeBucket& b = buckets[found->second];
    ++b.files;
    b.inputBytes += r.inputBytes;
    b.outputBytes += r.outputBytes;
    b.savedBytes += r.savedBytes();
  }
  std::int64_t running = 0;
  for (auto& b : buckets) {
    // Savings of 5, 0 and 3 give running totals of 5, 5 and 8; the sum starts from 0 at the first
    // bucket, not from savings before the range.
    running += b.savedBytes;
    b.cumulativeSaved = running;
  }
  return buckets;
}

std::vector<Breakdown> HistoryStats::byKind() const {
  return group(records_, [](const CompressionRecord& r) -> std::optional<std::string> {
    return r.kind == CompressionRecord::Kind::video ? "Videos" : "Photos";
  });
}

std::vector<Breakdown> HistoryStats::byFormat() const {
  return group(records_, [](const CompressionRecord& r) -> std::optional<std::string> { return r.inputFormat; });
}

std::vector<Breakdown> HistoryStats::cameras() const {
  return group(records_, [](const CompressionRecord& r) -> std::optional<std::string> {
    return r.capture ? r.capture->cameraName() : std::nullopt;
  });
}

// Uses the most specific name the place has: area, then city, then country. A place with none of
// them joins no group.
std::vector<Breakdown> HistoryStats::places() const {
  return group(records_, [](const CompressionRecord& r) -> std::optional<std::string> {
    if (!r.place) return std::nullopt;
    if (r.place->area) return r.place->area;
    if (r.place->city) return r.place->city;
    return r.place->country;
  });
}

std::vector<Breakdown> HistoryStats::countries() const {
  return group(records_, [](const CompressionRecord& r) -> std::optional<std::string> {
    return r.place ? r.place->country : std::nullopt;
  });
}

// Counts only records whose format changed, so the counts may add up to less than fileCount.
std::vector<CountBucket> HistoryStats::conversions() const {
  std::vector<std::string> labels;
  for (const auto& r : records_)
    if (r.changedFormat()) labels.push_back(r.inputFormat + " \u2192 " + r.outputFormat);
  return counts(labels);
}

std::vector<CountBucket> HistoryStats::targets() const {
  std::vector<std::string> labels;
  for (const auto& r : records_) labels.push_back(targetLabel(r));
  return counts(labels);
}

}  // namespace pictrove::engine
