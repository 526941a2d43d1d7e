/*
 * Writes and reads dates as members of a JSON object. An absent date leaves its key out, and
 * optionalDate accepts that missing key when reading back. Both readers write to out only after a
 * date has parsed.
 */
#include "CompressionEngine/Core/RecordJson.h"

namespace pictrove::engine::RecordJson {

void putDate(Json& object, std::string_view key, const std::optional<Date>& date) {
  if (date) object[std::string(key)] = Iso8601::toJson(*date, true);
}

bool requiredDate(const Json& object, std::string_view key, Date& out) {
  const Json* v = json::member(object, key);
  if (v == nullptr) return false;
  auto date = Iso8601::fromJson(*v);
  if (!date) return false;
  out = *date;
  return true;
}

bool optionalDate(const Json& object, std::string_view key, std::optional<Date>& out) {
  const Json* v = json::member(object, key);
  // out keeps whatever it held before, so pass it in empty if a missing key must mean no date.
  if (v == nullptr || v->is_null()) return true;
  auto date = Iso8601::fromJson(*v);
  if (!date) return false;
  out = date;
  return true;
}

}  // namespace pictrove::engine::RecordJson
