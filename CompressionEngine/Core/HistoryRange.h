#pragma once
// The periods the compression statistics are taken over, and the sizes of
// their timeline buckets.
#include <array>
#include <optional>
#include <string_view>

#include "Core/Base/Date.h"
#include "Core/Base/EnumTable.h"
#include "CompressionEngine/Core/Calendar.h"

namespace pictrove::engine {

enum class Granularity { day, week, month };
enum class HistoryRange { week, month, quarter, year, all };

std::string_view title(Granularity granularity);  // "Day", "Week", "Month"
CalendarUnit component(Granularity granularity);

std::string_view title(HistoryRange range);       // "7 days" … "All time"
std::string_view shortTitle(HistoryRange range);  // "7D" … "All"
Granularity defaultGranularity(HistoryRange range);
// The first moment of the period that ends now; nothing for `all` or when
// the calendar can't count back that far.
std::optional<Date> start(HistoryRange range, Date now, const Calendar& calendar);

}  // namespace pictrove::engine

namespace pictrove {
template <>
struct EnumTraits<engine::Granularity> {
  using G = engine::Granularity;
  static constexpr std::array cases{EnumCase{G::day, "day"}, EnumCase{G::week, "week"}, EnumCase{G::month, "month"}};
};
template <>
struct EnumTraits<engine::HistoryRange> {
  using R = engine::HistoryRange;
  static constexpr std::array cases{EnumCase{R::week, "week"}, EnumCase{R::month, "month"},
                                    EnumCase{R::quarter, "quarter"}, EnumCase{R::year, "year"},
                                    EnumCase{R::all, "all"}};
};
}  // namespace pictrove

namespace pictrove::engine {
using pictrove::fromString;
using pictrove::toString;
}  // namespace pictrove::engine
