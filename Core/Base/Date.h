#pragma once
#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Json.h"

namespace pictrove {

// A point in time as seconds since 1970-01-01 00:00:00 UTC. Rules take it as
// a parameter; nothing in the core library reads the clock.
struct Date {
  double secondsSince1970 = 0;

  // Seconds between 1970 and 2001-01-01, the epoch some stored forms count from.
  static constexpr double referenceDateOffset = 978307200.0;

  static Date fromSecondsSince1970(double s) { return Date{s}; }
  static Date fromReferenceSeconds(double s) { return Date{s + referenceDateOffset}; }
  double referenceSeconds() const { return secondsSince1970 - referenceDateOffset; }

  Date adding(double seconds) const { return Date{secondsSince1970 + seconds}; }
  double secondsSince(Date other) const { return secondsSince1970 - other.secondsSince1970; }

  friend auto operator<=>(const Date&, const Date&) = default;
};

namespace Iso8601 {

// "2026-12-16T03:28:44Z"; with `fractionalSeconds`, "2026-12-16T03:28:44.250Z".
std::string format(Date date, bool fractionalSeconds = false);

// Reads "YYYY-MM-DDTHH:MM:SS" with optional fraction and a "Z" or ±HH:MM
// (or ±HHMM) offset; nullopt for anything else.
std::optional<Date> parse(std::string_view text);

// JSON string form; fromJson accepts what parse accepts.
Json toJson(Date date, bool fractionalSeconds = false);
std::optional<Date> fromJson(const Json& v);

}  // namespace Iso8601
}  // namespace pictrove
