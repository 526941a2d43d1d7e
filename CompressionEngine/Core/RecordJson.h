#pragma once
// Dates in the engine's records: ISO 8601 text with fractional seconds.
#include <optional>
#include <string_view>

#include "Core/Base/Date.h"
#include "Core/Base/Json.h"

namespace pictrove::engine::RecordJson {

void putDate(Json& object, std::string_view key, const std::optional<Date>& date);
bool requiredDate(const Json& object, std::string_view key, Date& out);
// Absent and null read as nothing (true); anything else must be a date.
bool optionalDate(const Json& object, std::string_view key, std::optional<Date>& out);

}  // namespace pictrove::engine::RecordJson
