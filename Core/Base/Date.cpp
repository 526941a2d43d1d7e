/*
 * Converts between seconds since 1970 and ISO 8601 text by way of the chrono calendar types.
 * `format` writes UTC; `parse` reads fixed positions up to the seconds, then walks `at` over an
 * optional fraction and a required zone, and subtracts the zone's offset. The JSON pair passes
 * through these two.
 */
#include "Core/Base/Date.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace pictrove::Iso8601 {

namespace {

// Fails rather than reading past the end, and sets `out` only on success.
bool digits(std::string_view s, std::size_t at, std::size_t count, int& out) {
  if (at + count > s.size()) return false;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  out = value;
  return true;
}

}  // namespace

std::string format(Date date, bool fractionalSeconds) {
  using namespace std::chrono;
  // Floor, not truncation, keeps the fraction positive before 1970: -0.25 becomes second -1 and
  // 750 ms, shown as 23:59:59.750 on 1969-12-31.
  double whole = std::floor(date.secondsSince1970);
  int millis = static_cast<int>(std::lround((date.secondsSince1970 - whole) * 1000.0));
  // 1.9996 rounds to 1000 ms, which would need a fourth digit, so it carries into second 2. The
  // carry applies without fractional seconds too, where other fractions are simply dropped.
  if (millis == 1000) {
    whole += 1;
    millis = 0;
  }
  sys_seconds tp{seconds{static_cast<long long>(whole)}};
  auto day = floor<days>(tp);
  year_month_day ymd{day};
  hh_mm_ss<seconds> hms{tp - day};
  char buffer[96];
  if (fractionalSeconds) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02ld:%02ld:%02lld.%03dZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), long(hms.hours().count()),
                  long(hms.minutes().count()), static_cast<long long>(hms.seconds().count()), millis);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), long(hms.hours().count()),
                  long(hms.minutes().count()), static_cast<long long>(hms.seconds().count()));
  }
  return buffer;
}

std::optional<Date> parse(std::string_view s) {
  using namespace std::chrono;
  int y, mo, d, h, mi, se;
  // The order matters: the length test comes before the first direct index into `s`.
  if (!digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
      !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, h) ||
      s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se))
    return std::nullopt;
  year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
  // `ok` refuses days such as February 30. Second 60 is let through for leap seconds and counts as
  // the first second of the next minute.
  if (!ymd.ok() || h > 23 || mi > 59 || se > 60) return std::nullopt;
  std::size_t at = 19;
  double fraction = 0;
  if (at < s.size() && (s[at] == '.' || s[at] == ',')) {
    ++at;
    double scale = 0.1;
    std::size_t start = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
      fraction += (s[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
    // A point or comma needs at least one digit after it.
    if (at == start) return std::nullopt;
  }
  int offset = 0;
  if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) {
    ++at;
  } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    int sign = s[at] == '-' ? -1 : 1;
    int oh, om;
    if (!digits(s, at + 1, 2, oh)) return std::nullopt;
    std::size_t next = at + 3;
    if (next < s.size() && s[next] == ':') ++next;
    if (!digits(s, next, 2, om)) return std::nullopt;
    // Local time is ahead of UTC by this much: 12:00:00+05:30 gives 19800 seconds, which are
    // subtracted below to reach 06:30:00Z.
    offset = sign * (oh * 3600 + om * 60);
    at = next + 2;
  } else {
    return std::nullopt;
  }
  // Text left over after the zone refuses the whole string.
  if (at != s.size()) return std::nullopt;
  auto since = sys_days{ymd}.time_since_epoch();
  double seconds = static_cast<double>(duration_cast<std::chrono::seconds>(since).count()) + h * 3600.0 +
                   mi * 60.0 + se + fraction - offset;
  return Date{seconds};
}

Json toJson(Date date, bool fractionalSeconds) { return format(date, fractionalSeconds); }

std::optional<Date> fromJson(const Json& v) {
  // Tested first because `get_ref` throws on a value of another type.
  if (!v.is_string()) return std::nullopt;
  return parse(v.get_ref<const std::string&>());
}

}  // namespace pictrove::Iso8601
