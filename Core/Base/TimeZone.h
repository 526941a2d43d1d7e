#pragma once
// Time zones and calendar fields over ICU, which carries its own zone data.
// Rules take the zone as a parameter; nothing here reads the machine's zone.
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Date.h"

namespace pictrove {

// The Gregorian calendar fields of one instant in one zone.
struct CalendarFields {
  int year = 1970;
  int month = 1;    // 1 to 12
  int day = 1;
  int hour = 0;     // 0 to 23
  int minute = 0;
  int second = 0;
  int weekday = 5;  // 1 Sunday to 7 Saturday

  friend bool operator==(const CalendarFields&, const CalendarFields&) = default;
};

class TimeZone {
 public:
  TimeZone() = default;  // UTC

  // A zone by its identifier ("Europe/Paris", "UTC", "GMT+05:30"); nullopt
  // for an identifier the zone data does not know.
  static std::optional<TimeZone> named(std::string_view identifier);

  const std::string& identifier() const { return identifier_; }

  int secondsFromGMT(Date date) const;
  CalendarFields fields(Date date) const;

  // `date` written with a date pattern ("yyyy-MM-dd HH.mm.ss", "EEEE") in the
  // fixed "en_US_POSIX" locale and this zone.
  std::string format(Date date, std::string_view pattern) const;

  friend bool operator==(const TimeZone&, const TimeZone&) = default;

 private:
  explicit TimeZone(std::string identifier) : identifier_(std::move(identifier)) {}
  std::string identifier_ = "UTC";
};

}  // namespace pictrove
