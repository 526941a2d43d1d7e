/*
 * Maps each statistics period to its titles, its usual bucket size and its first moment, and each
 * bucket size to a calendar unit. The switches have no default case, and the return after each one
 * covers a value outside the enum. start does the only calendar arithmetic here, and its result is
 * nothing both for an unbounded period and for a failed calculation.
 */
#include "CompressionEngine/Core/HistoryRange.h"

namespace pictrove::engine {

std::string_view title(Granularity granularity) {
  switch (granularity) {
    case Granularity::day: return "Day";
    case Granularity::week: return "Week";
    case Granularity::month: return "Month";
  }
  return {};
}

CalendarUnit component(Granularity granularity) {
  switch (granularity) {
    case Granularity::day: return CalendarUnit::day;
    case Granularity::week: return CalendarUnit::week;
    case Granularity::month: return CalendarUnit::month;
  }
  return CalendarUnit::day;
}

std::string_view title(HistoryRange range) {
  switch (range) {
    case HistoryRange::week: return "7 days";
    case HistoryRange::month: return "30 days";
    case HistoryRange::quarter: return "90 days";
    case HistoryRange::year: return "12 months";
    case HistoryRange::all: return "All time";
  }
  return {};
}

std::string_view shortTitle(HistoryRange range) {
  switch (range) {
    case HistoryRange::week: return "7D";
    case HistoryRange::month: return "30D";
    case HistoryRange::quarter: return "90D";
    case HistoryRange::year: return "12M";
    case HistoryRange::all: return "All";
  }
  return {};
}

// Keeps the bucket count readable: 7 or 30 days by day, 90 days in about 13 weeks, and longer
// periods by month.
Granularity defaultGranularity(HistoryRange range) {
  switch (range) {
    case HistoryRange::week:
    case HistoryRange::month: return Granularity::day;
    case HistoryRange::quarter: return Granularity::week;
    case HistoryRange::year:
    case HistoryRange::all: return Granularity::month;
  }
  return Granularity::day;
}

std::optional<Date> start(HistoryRange range, Date now, const Calendar& calendar) {
  auto today = calendar.start(CalendarUnit::day, now);
  switch (range) {
    case HistoryRange::week:
      // Today is one of the seven days, so the start lies only six days back; the 30 and 90 day
      // cases subtract 29 and 89 for the same reason.
      return today ? calendar.adding(CalendarUnit::day, -6, *today) : std::nullopt;
    case HistoryRange::month:
      return today ? calendar.adding(CalendarUnit::day, -29, *today) : std::nullopt;
    case HistoryRange::quarter:
      return today ? calendar.adding(CalendarUnit::day, -89, *today) : std::nullopt;
    case HistoryRange::year: {
      // Counts whole calendar months including the current one: any moment in March 2024 gives 1
      // April 2023. If the month's start can't be found, the count goes back from today instead.
      auto month = calendar.start(CalendarUnit::month, now);
      if (!month) month = today;
      return month ? calendar.adding(CalendarUnit::month, -11, *month) : std::nullopt;
    }
    case HistoryRange::all: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace pictrove::engine
