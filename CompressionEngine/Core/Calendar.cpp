/*
 * Finds the start of a day, week or month, moves a date by a number of them, and names the
 * weekdays, leaving the calendar arithmetic to ICU. Each date operation builds its own ICU
 * calendar from the zone, first weekday and locale, sets the instant, changes fields and reads the
 * result back, so calls share no ICU state. Dates count seconds and ICU counts milliseconds;
 * setDate and dateOf convert between them.
 */
#include "CompressionEngine/Core/Calendar.h"

#include <cmath>
#include <memory>

#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace pictrove::engine {

namespace {

// Far enough for any record; ICU's own range is wider but its arithmetic
// near the ends is not to be trusted.
constexpr double limitMillis = 1e16;

std::unique_ptr<icu::GregorianCalendar> icuCalendar(const Calendar& calendar) {
  UErrorCode status = U_ZERO_ERROR;
  auto* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.zone().identifier()));
  // The ICU calendar adopts the zone, so it must not be deleted here.
  auto out = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale(calendar.locale().c_str()), status);
  if (U_FAILURE(status)) return nullptr;
  out->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(calendar.firstWeekday()));
  // A midnight skipped by a clock change starts the day at the next valid time.
  out->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
  // The skipped-time option above works only in a lenient calendar.
  out->setLenient(true);
  return out;
}

bool setDate(icu::Calendar& calendar, Date date) {
  double millis = date.secondsSince1970 * 1000.0;
  // The finite test is needed for NaN, which would pass the comparison with the limit.
  if (!std::isfinite(millis) || std::abs(millis) > limitMillis) return false;
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(millis, status);
  return U_SUCCESS(status);
}

std::optional<Date> dateOf(const icu::Calendar& calendar) {
  UErrorCode status = U_ZERO_ERROR;
  UDate millis = calendar.getTime(status);
  // Fields set earlier are resolved by getTime, so a failure to resolve them shows up here.
  if (U_FAILURE(status)) return std::nullopt;
  return Date{millis / 1000.0};
}

}  // namespace

Calendar::Calendar(TimeZone zone, int firstWeekday, std::string locale)
    : zone_(std::move(zone)),
      firstWeekday_(firstWeekday >= 1 && firstWeekday <= 7 ? firstWeekday : 1),
      locale_(std::move(locale)) {}

std::optional<Date> Calendar::start(CalendarUnit unit, Date date) const {
  auto calendar = icuCalendar(*this);
  if (!calendar || !setDate(*calendar, date)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  int32_t back = 0;
  if (unit == CalendarUnit::week) {
    int32_t weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    // Adding 7 keeps the remainder from going negative: with weeks starting on Monday (2), a
    // Sunday (1) gives (1 - 2 + 7) % 7 = 6 days back.
    back = (weekday - firstWeekday_ + 7) % 7;
  } else if (unit == CalendarUnit::month) {
    back = calendar->get(UCAL_DATE, status) - 1;
  }
  if (U_FAILURE(status)) return std::nullopt;
  // Steps by calendar days, not by 24 hours, so a clock change in between can't land it on the
  // wrong day. For a day, back is 0.
  calendar->add(UCAL_DATE, -back, status);
  int32_t year = calendar->get(UCAL_EXTENDED_YEAR, status);
  int32_t month = calendar->get(UCAL_MONTH, status);
  int32_t day = calendar->get(UCAL_DATE, status);
  if (U_FAILURE(status)) return std::nullopt;
  // Clears the time of day too, so setting only year, month and day gives midnight in the
  // calendar's zone.
  calendar->clear();
  calendar->set(UCAL_EXTENDED_YEAR, year);
  calendar->set(UCAL_MONTH, month);
  calendar->set(UCAL_DATE, day);
  return dateOf(*calendar);
}

std::optional<Date> Calendar::adding(CalendarUnit unit, int amount, Date date) const {
  auto calendar = icuCalendar(*this);
  if (!calendar || !setDate(*calendar, date)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  UCalendarDateFields field = unit == CalendarUnit::day    ? UCAL_DATE
                              : unit == CalendarUnit::week ? UCAL_WEEK_OF_YEAR
                                                           : UCAL_MONTH;
  // ICU pins a day the target month lacks: 31 January plus one month is the last day of February.
  // A negative amount goes back.
  calendar->add(field, amount, status);
  if (U_FAILURE(status)) return std::nullopt;
  auto out = dateOf(*calendar);
  // Holds the result to the limit setDate puts on the input.
  if (!out || std::abs(out->secondsSince1970 * 1000.0) > limitMillis) return std::nullopt;
  return out;
}

std::array<std::string, 7> Calendar::shortWeekdaySymbols() const {
  // Sunday comes first whatever the first weekday is. These names stand when ICU has no symbols to
  // give.
  std::array<std::string, 7> out{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(icu::Locale(locale_.c_str()), status);
  if (U_FAILURE(status)) return out;
  int32_t count = 0;
  const icu::UnicodeString* names = symbols.getShortWeekdays(count);
  // ICU's list leaves index 0 empty: 1 is Sunday.
  for (int32_t i = 1; i < count && i <= 7; ++i) {
    std::string name;
    names[i].toUTF8String(name);
    out[static_cast<std::size_t>(i - 1)] = name;
  }
  return out;
}

}  // namespace pictrove::engine
