/*
 * Answers questions about instants in a time zone by way of ICU. A zone is held only as its
 * identifier, checked once in `named`; each later call builds a fresh ICU zone from it. Instants
 * are turned from seconds into ICU's milliseconds on the way in.
 */
#include "Core/Base/TimeZone.h"

#include <memory>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace pictrove {

namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::unique_ptr<icu::TimeZone> icuZone(const std::string& identifier) {
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(fromUtf8(identifier)));
}

UDate millis(Date date) { return date.secondsSince1970 * 1000.0; }

}  // namespace

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
  if (identifier.empty()) return std::nullopt;
  auto zone = icuZone(std::string(identifier));
  // ICU answers an identifier it doesn't know with its "unknown" zone instead of null, so both are
  // checked.
  if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
  return TimeZone(std::string(identifier));
}

int TimeZone::secondsFromGMT(Date date) const {
  auto zone = icuZone(identifier_);
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // `false` says the instant is in UTC, not local time. The offsets come in milliseconds: Paris in
  // summer gives 3600000 and 3600000, so 7200 seconds.
  zone->getOffset(millis(date), false, raw, dst, status);
  if (U_FAILURE(status)) return 0;
  return (raw + dst) / 1000;
}

CalendarFields TimeZone::fields(Date date) const {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone, hence the `release`.
  icu::GregorianCalendar calendar(icuZone(identifier_).release(), icu::Locale::getRoot(), status);
  CalendarFields out;
  // On failure the fields keep their defaults, Thursday 1 January 1970.
  if (U_FAILURE(status)) return out;
  calendar.setTime(millis(date), status);
  auto get = [&](UCalendarDateFields field) {
    UErrorCode s = U_ZERO_ERROR;
    int32_t v = calendar.get(field, s);
    return U_FAILURE(s) ? 0 : v;
  };
  out.year = get(UCAL_YEAR);
  // ICU counts months from 0, so January comes as 0.
  out.month = get(UCAL_MONTH) + 1;
  out.day = get(UCAL_DATE);
  out.hour = get(UCAL_HOUR_OF_DAY);
  out.minute = get(UCAL_MINUTE);
  out.second = get(UCAL_SECOND);
  out.weekday = get(UCAL_DAY_OF_WEEK);
  return out;
}

std::string TimeZone::format(Date date, std::string_view pattern) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat formatter(fromUtf8(pattern), icu::Locale("en_US_POSIX"), status);
  if (U_FAILURE(status)) return {};
  // The formatter owns the zone from here on.
  formatter.adoptTimeZone(icuZone(identifier_).release());
  icu::UnicodeString text;
  formatter.format(millis(date), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace pictrove
