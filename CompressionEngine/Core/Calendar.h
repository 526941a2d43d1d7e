#pragma once
// A Gregorian calendar in one zone with its first weekday and locale: where
// days, weeks and months begin, and calendar arithmetic over ICU.
#include <array>
#include <optional>
#include <string>

#include "Core/Base/Date.h"
#include "Core/Base/TimeZone.h"

namespace pictrove::engine {

enum class CalendarUnit { day, week, month };

class Calendar {
 public:
  Calendar() = default;  // UTC, Sunday first, English names
  // `firstWeekday` 1 is Sunday, 2 Monday … 7 Saturday; out of range reads as 1.
  explicit Calendar(TimeZone zone, int firstWeekday = 1, std::string locale = "en_US");

  const TimeZone& zone() const { return zone_; }
  int firstWeekday() const { return firstWeekday_; }
  const std::string& locale() const { return locale_; }

  // The first moment of the day, week or month that holds `date`; nothing
  // when the calendar can't say (a date beyond its range).
  std::optional<Date> start(CalendarUnit unit, Date date) const;
  Date startOfDay(Date date) const { return start(CalendarUnit::day, date).value_or(date); }
  // `date` moved by `amount` days, weeks or months, the time of day kept.
  std::optional<Date> adding(CalendarUnit unit, int amount, Date date) const;
  // Short weekday names in the locale, Sunday first.
  std::array<std::string, 7> shortWeekdaySymbols() const;

  friend bool operator==(const Calendar&, const Calendar&) = default;

 private:
  TimeZone zone_;
  int firstWeekday_ = 1;
  std::string locale_ = "en_US";
};

}  // namespace pictrove::engine
