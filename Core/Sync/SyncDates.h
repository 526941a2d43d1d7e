#pragma once
// Dates in sync records: a JSON number of seconds since 2001-01-01 00:00:00 UTC
// that keeps fractions of a second.
#include <optional>

#include "Core/Base/Date.h"
#include "Core/Base/Json.h"

namespace pictrove::SyncDates {

// Whole seconds are written without a fraction ("-63114076800"), others as
// the shortest text that reads back as the same double.
Json toJson(Date date);
std::optional<Date> fromJson(const Json& v);

}  // namespace pictrove::SyncDates
